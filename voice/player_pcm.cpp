/*
 * Plays a linked source from a thread driven by messages, which are both its commands and the
 * device's notices. start() posts WM_USER; on_control pulls the first block and opens the device;
 * the open notice leads to the first filling, and returned buffers are filled again. When the
 * source ends, the queued buffers play out, the device is closed and its close notice marks the
 * sound done. The handlers and the public methods share their state under the consumer's lock.
 */
#include "voice/player_pcm.h"

#include "voice/pcm_samples.h"

#include "foundation/event.h"
#include "foundation/log.h"
#include "foundation/thread.h"

#include "platform/kernel.h"
#include "platform/message.h"
#include "platform/wave.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace voice {
namespace {

constexpr int kBufferCount = 6;
constexpr int kPullFrames = 16384;

// PLAYING refills buffers as they come back; DRAINING queues nothing more and closes the device
// once none is out.
enum State { IDLE = 0, PLAYING = 1, DRAINING = 2 };

} // namespace

class PlayerPCMImpl : public os::Thread {
public:
    explicit PlayerPCMImpl(PlayerPCM* owner);
    ~PlayerPCMImpl() override;

    void wait_ready() { ready_.wait(); }

    PlayerPCM* const owner;
    HWAVEOUT device = nullptr;
    // While in_use[i] is set the device reads headers[i] and blocks[i] by address, so neither may
    // be moved, resized or rewritten.
    std::array<WAVEHDR, kBufferCount> headers{};
    std::array<std::vector<char>, kBufferCount> blocks;
    std::array<bool, kBufferCount> in_use{};
    int buffer_size = 0;
    // Audio pulled but not yet copied into a device buffer; what does not fit one buffer waits
    // here for the next.
    PcmBuffer pending;
    PcmFormat format;
    int state = IDLE;
    bool play_request = false;
    bool pause_request = false;
    bool stop_request = false;
    bool paused = false;
    // Nothing has been asked to play yet: a poll for the end of a sound must not wait.
    bool done = true;
    double volume = 1.0;
    uint32_t frames_pulled = 0;
    std::array<double, 2> peaks{};

protected:
    void run() override;

private:
    os::CriticalSection& lock() { return owner->lock(); }
    void on_control();
    void on_open(HWAVEOUT handle);
    void on_buffer_done(const WAVEHDR* header);
    void on_close();
    // After the device opened or a buffer came back: refill, or close once drained.
    void carry_on();
    void open_device();
    // True when the source has finished (or the device refused a buffer).
    bool fill_buffers();
    void reset_output();
    void pull();
    bool any_in_use() const;
    void measure_peaks(const WAVEHDR& header);
    void close_device();

    os::Event ready_{true};
};

// The thread may start while PlayerPCM is still being built: the base class with the lock is
// complete, and the thread uses the owner only after a message arrives.
PlayerPCMImpl::PlayerPCMImpl(PlayerPCM* owner) : owner(owner) {
    start();
}

PlayerPCMImpl::~PlayerPCMImpl() {
    ready_.wait();
    // The flag is set before the message, so the loop woken by it finds the request and ends.
    request_termination();
    PostThreadMessageW(id(), WM_USER, 0, 0);
    wait_termination(-1);
}

bool PlayerPCMImpl::any_in_use() const {
    return std::any_of(in_use.begin(), in_use.end(), [](bool b) { return b; });
}

void PlayerPCMImpl::pull() {
    pending = owner->pull_data(kPullFrames);
    frames_pulled += static_cast<uint32_t>(pending.frames());
}

void PlayerPCMImpl::run() {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // makes this thread's queue
    set_priority(1);
    ready_.set();
    while (GetMessageW(&message, nullptr, 0, 0) > 0 && !termination_requested()) {
        os::ScopeLock guard(&lock());
        switch (message.message) {
        case WM_USER:
            on_control();
            break;
        case MM_WOM_OPEN:
            on_open(reinterpret_cast<HWAVEOUT>(message.wParam));
            break;
        case MM_WOM_DONE:
            on_buffer_done(reinterpret_cast<const WAVEHDR*>(message.lParam));
            break;
        case MM_WOM_CLOSE:
            on_close();
            break;
        default:
            break;
        }
    }
    os::ScopeLock guard(&lock());
    if (device) {
        // waveOutClose refuses while buffers are queued; the reset hands them back first, cutting
        // off a sound still playing.
        const MMRESULT reset = waveOutReset(device);
        const MMRESULT close = waveOutClose(device);
        if (reset != MMSYSERR_NOERROR || close != MMSYSERR_NOERROR) {
            os::log_stream() << "player bad close!!!!! waveOutReset="
                             << static_cast<unsigned>(reset)
                             << " waveOutClose=" << static_cast<unsigned>(close) << "\n";
            // The device may still hold the buffers: they are left to it for good.
            static auto* abandoned = new std::vector<std::vector<char>>;
            for (auto& block : blocks)
                abandoned->push_back(std::move(block));
        }
        device = nullptr;
    }
}

void PlayerPCMImpl::on_control() {
    if (play_request && stop_request) {
        stop_request = false;
        if (state == DRAINING)
            reset_output();
    }
    if (play_request && state == IDLE) {
        // The first block is pulled before the device is opened, because its format decides how to
        // open it.
        if (pending.is_empty())
            pull();
        if (!pending.is_empty()) {
            format = pending.format();
            state = PLAYING;
            open_device();
        } else if (!any_in_use()) {
            done = true;
        }
    } else if (!play_request && state == PLAYING) {
        state = DRAINING;
        if (device)
            waveOutReset(device);
        pending = PcmBuffer();
    }
    if (device && pause_request && !paused)
        paused = waveOutPause(device) == MMSYSERR_NOERROR;
    else if (device && !pause_request && paused)
        paused = waveOutRestart(device) != MMSYSERR_NOERROR;
}

void PlayerPCMImpl::open_device() {
    if (device)
        return;
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(format.channels);
    wave.nSamplesPerSec = format.sample_rate;
    wave.wBitsPerSample = static_cast<WORD>(format.bits_per_sample);
    wave.nBlockAlign = static_cast<WORD>(format.bits_per_sample * format.channels / 8);
    wave.nAvgBytesPerSec = format.sample_rate * wave.nBlockAlign;
    HWAVEOUT opened = nullptr;
    // With CALLBACK_THREAD the open, done and close notices arrive in this thread's queue, so no
    // buffer is written until MM_WOM_OPEN is handled.
    const MMRESULT result = waveOutOpen(&opened, WAVE_MAPPER, &wave, id(),
                                        reinterpret_cast<DWORD_PTR>(this), CALLBACK_THREAD);
    if (result != MMSYSERR_NOERROR) {
        // No device will announce itself: the sound cannot be played, and counts as done.
        os::log_stream() << "player bad open!!!!! waveOutOpen=" << static_cast<unsigned>(result)
                         << "\n";
        state = IDLE;
        pending = PcmBuffer();
        format = PcmFormat();
        play_request = false;
        done = true;
        return;
    }
    device = opened;
    // For mono 16-bit audio at 22,050 Hz this is 4,410 frames or 8,820 bytes; the frame count is
    // rounded down before it is multiplied by the block size, so a buffer does not end inside a
    // frame.
    const uint64_t size = uint64_t{wave.nBlockAlign} * (uint64_t{format.sample_rate} * 200 / 1000);
    if (static_cast<int>(size) != buffer_size) {
        buffer_size = static_cast<int>(size);
        for (auto& block : blocks)
            block.assign(static_cast<size_t>(buffer_size), 0);
    }
    in_use.fill(false);
    frames_pulled = 0;
}

void PlayerPCMImpl::on_open(HWAVEOUT handle) {
    device = handle;
    const double v = std::clamp(volume, 0.0, 1.0);
    // The low word is the left channel and the high word the right; 0.5 gives 32767, or 0x7FFF7FFF
    // for both.
    const DWORD level = static_cast<DWORD>(v * 65535);
    waveOutSetVolume(device, level | (level << 16));
    carry_on();
}

void PlayerPCMImpl::carry_on() {
    // Both tests run in one pass: if the source ends while no buffer is out, no done notice would
    // come, so the device must be closed at once.
    if (state == PLAYING && fill_buffers())
        state = DRAINING;
    if (state == DRAINING && !any_in_use())
        close_device();
}

void PlayerPCMImpl::close_device() {
    if (!device)
        return;
    // On success the sound is not over yet: on_close finishes it when the close notice arrives,
    // and device stays set until then.
    const MMRESULT result = waveOutClose(device);
    if (result != MMSYSERR_NOERROR) {
        // No close notice will come: end the sound here.
        os::log_stream() << "player bad close!!!!! waveOutClose=" << static_cast<unsigned>(result)
                         << "\n";
        reset_output();
        done = true;
    }
}

void PlayerPCMImpl::on_buffer_done(const WAVEHDR* header) {
    for (int i = 0; i < kBufferCount; ++i) {
        if (&headers[i] != header || !in_use[i])
            continue;
        in_use[i] = false;
        waveOutUnprepareHeader(device, &headers[i], sizeof headers[i]);
        measure_peaks(headers[i]);
    }
    carry_on();
}

void PlayerPCMImpl::on_close() {
    if (state != DRAINING)
        return;
    reset_output();
    done = true;
}

// Fills free buffers to the brim, joining pulled blocks. If a pull gives 32,768 bytes and a buffer
// takes 8,820, three are filled, the fourth gets the remaining 6,308 and takes 2,512 from the next
// pull.
bool PlayerPCMImpl::fill_buffers() {
    for (int i = 0; i < kBufferCount; ++i) {
        if (in_use[i])
            continue;
        char* block = blocks[i].data();
        int filled = 0;
        bool stopped = false;
        while (filled < buffer_size) {
            if (pending.is_empty()) {
                pull();
                // A block of another format cannot go to this device; it stays in pending while
                // the old format drains.
                if (pending.is_empty() || pending.format() != format) {
                    stopped = true;
                    break;
                }
            }
            const int n = std::min(buffer_size - filled, pending.size());
            std::memcpy(block + filled, pending.data.data(), static_cast<size_t>(n));
            filled += n;
            pending.data = liba::ByteBuffer(pending.data, n, pending.size() - n);
        }
        if (filled > 0) {
            WAVEHDR& header = headers[i];
            // Clears the flags left from the buffer's last round; waveOutPrepareHeader does
            // nothing to a header still marked prepared.
            header = WAVEHDR{};
            header.lpData = block;
            header.dwBufferLength = static_cast<DWORD>(filled);
            MMRESULT result = waveOutPrepareHeader(device, &header, sizeof header);
            if (result == MMSYSERR_NOERROR)
                result = waveOutWrite(device, &header, sizeof header);
            if (result != MMSYSERR_NOERROR) {
                os::log_stream() << "player bad write!!!!! waveOutWrite="
                                 << static_cast<unsigned>(result) << "\n";
                waveOutUnprepareHeader(device, &header, sizeof header);
                return true; // the device takes no more: drain what it has
            }
            in_use[i] = true;
        }
        // Checked only after the write, so the last, partly filled buffer is played too.
        if (stopped)
            return true;
    }
    return false;
}

void PlayerPCMImpl::reset_output() {
    for (int i = 0; i < kBufferCount; ++i) {
        if (in_use[i] && device)
            waveOutUnprepareHeader(device, &headers[i], sizeof headers[i]);
        in_use[i] = false;
    }
    state = IDLE;
    frames_pulled = 0;
    peaks.fill(0);
    format = PcmFormat();
    device = nullptr;
    // A block of another format waiting in `pending` opens the device again.
    PostThreadMessageW(id(), WM_USER, 0, 0);
}

void PlayerPCMImpl::measure_peaks(const WAVEHDR& header) {
    const int channels = static_cast<int>(std::min<uint32_t>(format.channels, 2));
    if (channels == 0)
        return;
    std::array<double, 2> level{};
    const auto* bytes = reinterpret_cast<const uint8_t*>(header.lpData);
    if (format.bits_per_sample == 16) {
        const int count = static_cast<int>(header.dwBufferLength / 2);
        for (int i = 0; i < count; ++i) {
            // Dividing by 32768 makes -32768 exactly 1.0 and 32767 just under it.
            const double v = std::abs(static_cast<int>(pcm_sample(bytes, i))) / 32768.0;
            level[i % channels] = std::max(level[i % channels], v);
        }
    } else if (format.bits_per_sample == 8) {
        // 8-bit samples are unsigned with silence at 128: 0 gives 1.0 and 255 gives 127/128.
        for (DWORD i = 0; i < header.dwBufferLength; ++i)
            level[i % channels] = std::max(level[i % channels], std::abs(bytes[i] - 128) / 128.0);
    }
    if (channels == 1)
        level[1] = level[0];
    peaks = level;
}

PlayerPCM::PlayerPCM() : impl_(std::make_unique<PlayerPCMImpl>(this)) {}

PlayerPCM::~PlayerPCM() {
    impl_.reset();
}

void PlayerPCM::on_data(const PcmBuffer&) {
    os::gluck(u"PlayerPCM::on_data", u"on_data unexpected - player is active object");
}

bool PlayerPCM::start() {
    // Posting to a thread that has no message queue yet fails, so the queue is awaited first.
    impl_->wait_ready();
    os::ScopeLock guard(&lock());
    impl_->play_request = true;
    impl_->pause_request = false;
    // Cleared before the message is posted, so a poll right after start() does not find the value
    // left by the last sound.
    impl_->done = false;
    return PostThreadMessageW(impl_->id(), WM_USER, 0, 0) != 0;
}

bool PlayerPCM::is_done() {
    os::ScopeLock guard(&lock());
    return impl_->done;
}

} // namespace voice
