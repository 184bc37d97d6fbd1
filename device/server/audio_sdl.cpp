// The machine's own microphone and speaker through SDL. SDL's audio thread fills and empties
// buffers guarded here; the service takes from them on its own thread.
#include "device/server/audio_convert.h"
#include "device/server/audio_devices.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <mutex>

namespace device {
namespace {

// The callback appends to captured_ on SDL's thread and take() empties it on the service's; lock_
// guards both captured_ and position_.
class SdlMicrophone : public Microphone {
public:
    // The device is closed before the members are destroyed, because the callback uses lock_ and
    // captured_ through the raw pointer it was given.
    ~SdlMicrophone() override {
        if (device_)
            SDL_CloseAudioDevice(device_); // waits for a callback in progress
    }
    bool open(std::string& error) {
        SDL_AudioSpec want{};
        want.freq = int(kVoiceFormat.rate);
        want.format = AUDIO_S16LSB;
        want.channels = 1;
        want.samples = 512;
        want.callback = &SdlMicrophone::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // Null picks the default device and 1 asks for capture. The final 0 allows no change of
        // format, so SDL converts and the callback gets exactly what `want` says. The device opens
        // paused until run(true).
        device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (!device_) {
            error = std::string("no microphone: ") + SDL_GetError();
            return false;
        }
        return true;
    }
    bool run(bool on) override {
        // Paused before the buffer is cleared, and without lock_ held, since the callback needs
        // that lock to finish.
        SDL_PauseAudioDevice(device_, on ? 0 : 1);
        if (!on) {
            std::lock_guard<std::mutex> guard(lock_);
            // Samples nobody took are dropped, so the next recording does not begin with old
            // sound.
            captured_.clear();
        }
        return true;
    }
    std::vector<std::int16_t> take(AudioClock::time_point) override {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<std::int16_t> out(captured_.begin(), captured_.end());
        captured_.clear();
        // Counts samples handed over, not those still held or dropped.
        position_ += out.size();
        return out;
    }
    std::uint64_t position() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return position_;
    }

private:
    static void callback(void* self, Uint8* stream, int length) {
        auto* mic = static_cast<SdlMicrophone*>(self);
        std::lock_guard<std::mutex> guard(mic->lock_);
        // Joins byte pairs, low byte first, as AUDIO_S16LSB delivers them; an odd last byte would
        // be left out.
        for (int i = 0; i + 1 < length; i += 2)
            mic->captured_.push_back(std::int16_t(stream[i] | (stream[i + 1] << 8)));
        // A service that falls behind loses the oldest audio, as an overrun does.
        constexpr std::size_t kMaxHeld = 10 * 22050;
        // The limit is 220,500 samples, ten seconds: with 220,756 held, the first 256 go.
        if (mic->captured_.size() > kMaxHeld)
            mic->captured_.erase(mic->captured_.begin(),
                                 mic->captured_.begin() +
                                     std::ptrdiff_t(mic->captured_.size() - kMaxHeld));
    }

    // Zero is SDL's value for no device, which the destructor relies on when open() failed.
    SDL_AudioDeviceID device_ = 0;
    mutable std::mutex lock_;
    std::deque<std::int16_t> captured_;
    std::uint64_t position_ = 0;
};

// Bytes move from write() into pending_, then through the callback to SDL and into played_, until
// take_played() reports them. lock_ guards both queues.
class SdlSpeakerChannel : public SpeakerChannel {
public:
    explicit SdlSpeakerChannel(const AudioFormat& format) : format_(format) {}
    ~SdlSpeakerChannel() override {
        if (device_)
            SDL_CloseAudioDevice(device_);
    }
    bool open(std::string& error) {
        SDL_AudioSpec want{};
        want.freq = int(format_.rate);
        want.format = format_.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = Uint8(format_.channels);
        want.samples = 1024;
        want.callback = &SdlSpeakerChannel::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // SDL converts to what the machine plays.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device_) {
            error = std::string("no speaker: ") + SDL_GetError();
            return false;
        }
        // Runs from the start; while nothing is pending the callback supplies silence.
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    void write(const std::uint8_t* bytes, std::size_t count) override {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.insert(pending_.end(), bytes, bytes + count);
    }
    void pause(bool paused) override { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }
    // Leaves played_ alone: bytes already handed to SDL are still reported by the next
    // take_played().
    void reset() override {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.clear();
    }
    void take_played(AudioClock::time_point, std::vector<std::uint8_t>& played) override {
        std::lock_guard<std::mutex> guard(lock_);
        played.insert(played.end(), played_.begin(), played_.end());
        played_.clear();
    }
    bool busy() const override {
        std::lock_guard<std::mutex> guard(lock_);
        // Unreported bytes count as busy too, so the service keeps its short tick until the last
        // of them has been collected.
        return !pending_.empty() || !played_.empty();
    }

private:
    static void callback(void* self, Uint8* stream, int length) {
        auto* channel = static_cast<SdlSpeakerChannel*>(self);
        std::lock_guard<std::mutex> guard(channel->lock_);
        // Asked for 4096 bytes with 1000 pending, it copies 1000 and fills 3096 with silence.
        const std::size_t n = std::min<std::size_t>(std::size_t(length), channel->pending_.size());
        std::copy_n(channel->pending_.begin(), n, stream);
        // Only the program's bytes are recorded as played, never the silence, so the reported
        // counts add up to what was written.
        channel->played_.insert(channel->played_.end(), channel->pending_.begin(),
                                channel->pending_.begin() + std::ptrdiff_t(n));
        channel->pending_.erase(channel->pending_.begin(),
                                channel->pending_.begin() + std::ptrdiff_t(n));
        // Unsigned 8-bit sound rests at 0x80, signed samples at 0.
        std::fill(stream + n, stream + length, channel->format_.bits == 8 ? 0x80 : 0);
    }

    AudioFormat format_;
    SDL_AudioDeviceID device_ = 0;
    mutable std::mutex lock_;
    std::deque<std::uint8_t> pending_;
    std::deque<std::uint8_t> played_;
};

} // namespace

// SDL counts subsystem starts, so a successful start is matched by one stop_sdl_audio().
bool start_sdl_audio(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

void stop_sdl_audio() {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<Microphone> sdl_microphone(std::string& error) {
    auto mic = std::make_unique<SdlMicrophone>();
    // On failure `error` is filled and the half-made object is destroyed without closing anything.
    if (!mic->open(error))
        return nullptr;
    return mic;
}

std::unique_ptr<SpeakerChannel> sdl_speaker(const AudioFormat& format, std::string& error) {
    auto channel = std::make_unique<SdlSpeakerChannel>(format);
    if (!channel->open(error))
        return nullptr;
    return channel;
}

} // namespace device
