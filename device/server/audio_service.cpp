/*
 * Carries sound between programs and the device's microphone and speakers, over one socket pair
 * per stream. open_stream() gives the program one end, and a single thread in serve() polls the
 * other ends, passes requests to handle_packet() and then lets tick() send captured audio and
 * counts of played bytes. Everything sent goes through send() and flush(), which queue what a
 * socket cannot take yet. lock_ guards the streams and the microphone and is let go while polling.
 * A finished stream is only marked gone; serve() erases it at the end of its pass.
 */
#include "device/server/audio_service.h"

#include "device/server/audio_convert.h"
#include "device/server/device_log.h"

#include "platform/src/wave/audio_wire.h"
#include "platform/wave.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace device {

namespace tag = platform::wave::audio_wire;

namespace {

// Set at the end of the constructor and cleared first in the destructor.
std::atomic<AudioService*> g_current{nullptr};

// Captured audio a program does not read is dropped beyond this, as an overrun would.
constexpr std::size_t kMaxOutgoing = 1u << 20;
// Captured audio goes out in packets of the program's buffer size, but never in less than 50 ms
// of it (nor, for a program that gave no size, in more), and never beyond one packet's room.
constexpr std::size_t kFewestFrames = 22050 / 20;
// One byte of a packet is its tag, and each sample takes two.
constexpr std::size_t kMostFrames = (tag::kMaxPacket - 1) / 2;

std::string describe(const AudioFormat& f) {
    return std::to_string(f.rate) + " Hz " + std::to_string(f.bits) + "-bit " +
           (f.channels == 1 ? std::string("mono") : std::to_string(f.channels) + " channels");
}

} // namespace

// Names match exactly; an unknown one leaves `mode` untouched.
bool parse_audio_mode(const std::string& text, AudioMode& mode) {
    if (text == "none")
        mode = AudioMode::none;
    else if (text == "scripted")
        mode = AudioMode::scripted;
    else if (text == "sdl")
        mode = AudioMode::sdl;
    else
        return false;
    return true;
}

const char* audio_mode_name(AudioMode mode) {
    switch (mode) {
    case AudioMode::none:
        return "none";
    case AudioMode::scripted:
        return "scripted";
    case AudioMode::sdl:
        return "sdl";
    }
    return "none";
}

// One program's recording or playing. The speaker and log are used only for output, packet_frames
// and captured only for input. While the stream lives, outgoing_bytes is the total size of the
// packets in outgoing.
struct AudioService::Stream {
    int fd = -1;
    bool output = false;
    AudioFormat format;
    std::string program;
    bool started = false;
    std::size_t packet_frames = kFewestFrames; // captured audio goes out in packets of this
    std::vector<std::int16_t> captured;        // captured, not yet a whole packet
    std::unique_ptr<SpeakerChannel> speaker;
    std::unique_ptr<WaveWriter> log;
    std::deque<std::vector<std::uint8_t>> outgoing;
    std::size_t outgoing_bytes = 0;
    bool closing = false; // closed by the program: gone once the answer is sent
    bool gone = false;
};

AudioService::AudioService(AudioMode mode, DeviceLog& log) : mode_(mode), log_(log) {
    if (mode_ == AudioMode::sdl) {
        // Said on the terminal too: whoever asked for the desktop's sound is told at once, not
        // when a program first records or plays.
        auto tell = [this](const std::string& text) {
            log_.line(text);
            std::fprintf(stderr, "talkmesh-device: %s\n", text.c_str());
        };
        std::string error;
        if (!start_sdl_audio(error)) {
            tell("no sound on this machine (" + error + "): no microphone, no speaker");
            mode_ = AudioMode::none;
        } else {
            // Both devices are opened only to try them and are closed again at once. A missing one
            // does not change the mode, so open_stream() tries again when a program asks.
            if (!sdl_microphone(error))
                tell("this machine has " + error + ": programs cannot record");
            if (!sdl_speaker(kVoiceFormat, error))
                tell("this machine has " + error + ": programs play nothing");
        }
    }
    if (mode_ == AudioMode::scripted)
        microphone_ = scripted_microphone(script_);
    // Made before the thread starts, because serve() polls it from its first pass.
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { serve(); });
    g_current.store(this);
}

AudioService::~AudioService() {
    g_current.store(nullptr);
    // Set before the wake, so the loop sees it when poll returns. After the join no other pass can
    // touch the streams.
    stopping_ = true;
    wake();
    thread_.join();
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Streams end while the microphone still exists, since ending the last recording one stops
        // it. SDL is shut down only after the devices it owns are closed.
        for (auto& s : streams_)
            if (!s->gone)
                end_stream(*s, "ended with the device");
        streams_.clear();
        microphone_.reset();
    }
    if (mode_ == AudioMode::sdl)
        stop_sdl_audio();
    ::close(wake_fd_);
}

AudioService* AudioService::current() {
    return g_current.load();
}

std::uint64_t AudioService::microphone_position() {
    std::lock_guard<std::mutex> guard(lock_);
    // What is due up to now is taken first, so the position is the microphone's at this moment.
    capture(AudioClock::now());
    return microphone_ ? microphone_->position() : script_.position();
}

void AudioService::wake() {
    std::uint64_t one = 1;
    // The counter adds up wakes, so several before the next pass cost a single read.
    ssize_t n = ::write(wake_fd_, &one, sizeof one);
    (void)n;
}

// Returns the program's end of the socket pair, which the caller then owns, or -1 with the reason
// in `result`. The service keeps the other end until end_stream().
int AudioService::open_stream(bool output, const AudioFormat& format, const std::string& program,
                              std::uint32_t& result) {
    if (mode_ == AudioMode::none) {
        result = MMSYSERR_NODRIVER;
        return -1;
    }
    auto stream = std::make_unique<Stream>();
    stream->output = output;
    stream->format = format;
    stream->program = program;
    std::string error;
    std::lock_guard<std::mutex> guard(lock_);
    if (!output) {
        // Recording is not converted: a program gets the microphone's own format or
        // WAVERR_BADFORMAT.
        if (format != kVoiceFormat) {
            log_.line(program + " asked the microphone for " + describe(format) + "; it records " +
                      describe(kVoiceFormat) + " only");
            result = WAVERR_BADFORMAT;
            return -1;
        }
        // Opened by the first program that records and kept for later ones; after a failure the
        // next request tries again.
        if (!microphone_ && mode_ == AudioMode::sdl)
            microphone_ = sdl_microphone(error);
        if (!microphone_) {
            log_.line(program + " cannot record: " + error);
            result = MMSYSERR_NODRIVER;
            return -1;
        }
    } else {
        stream->speaker =
            mode_ == AudioMode::sdl ? sdl_speaker(format, error) : scripted_speaker(format);
        if (!stream->speaker) {
            log_.line(program + " cannot play: " + error);
            result = MMSYSERR_NODRIVER;
            return -1;
        }
        std::string path;
        // A sound without a log still plays, so each use of the log tests for null.
        stream->log = speaker_log_.begin_sound(format, path);
        if (stream->log)
            log_.line("speaker: " + program + " plays " + describe(format) + " into " + path);
    }
    int ends[2];
    // SOCK_SEQPACKET keeps message boundaries, so one recv() yields one whole packet with its tag
    // in front. Only the service's end is made non-blocking.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        result = MMSYSERR_NOMEM;
        return -1;
    }
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    stream->fd = ends[0];
    streams_.push_back(std::move(stream));
    // The thread may be asleep in a poll that does not include this stream yet.
    wake();
    result = MMSYSERR_NOERROR;
    return ends[1];
}

// Each pass builds the poll set, waits without the lock, reads requests, ticks, flushes and
// finally removes the streams that are gone.
void AudioService::serve() {
    std::vector<std::uint8_t> packet(tag::kMaxPacket);
    while (!stopping_) {
        std::vector<pollfd> fds{{wake_fd_, POLLIN, 0}};
        bool playing = false;
        bool recording = false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (auto& s : streams_) {
                // Room to write is asked for only while packets wait; an idle socket is nearly
                // always writable and would make poll return at once. A closing stream is no
                // longer read.
                const short events =
                    short((s->closing ? 0 : POLLIN) | (s->outgoing.empty() ? 0 : POLLOUT));
                fds.push_back({s->fd, events, 0});
                playing = playing || (s->speaker && s->speaker->busy());
            }
            recording = microphone_running_;
        }
        // Ten milliseconds while the speaker plays, so that its sound never runs dry; while the
        // microphone records, until the next packet of captured audio is due, so that listening
        // all day wakes the device once per program buffer. Otherwise nothing is due until a
        // stream sends or closes, or a new stream or the end wakes the service.
        int timeout = -1;
        if (playing)
            timeout = 10;
        else if (recording) {
            std::lock_guard<std::mutex> guard(lock_);
            timeout = next_packet_due();
        }
        ::poll(fds.data(), fds.size(), timeout);
        std::lock_guard<std::mutex> guard(lock_);
        // One read empties the event counter; it is read only when it was woken.
        if (fds[0].revents & POLLIN) {
            std::uint64_t drained;
            [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &drained, sizeof drained);
        }
        // open_stream() may have added streams during the wait, so results are matched by
        // descriptor, not by index. A new stream gets its first read on the next pass.
        std::map<int, Stream*> by_fd;
        for (auto& s : streams_)
            by_fd[s->fd] = s.get();
        for (std::size_t i = 1; i < fds.size(); ++i) {
            auto it = by_fd.find(fds[i].fd);
            if (it == by_fd.end())
                continue;
            Stream& s = *it->second;
            if (fds[i].revents & POLLIN) {
                // At most 64 packets per pass, so a busy program does not hold up the others; what
                // is left makes the next poll return at once.
                for (int turn = 0; turn < 64 && !s.gone && !s.closing; ++turn) {
                    ssize_t n = ::recv(s.fd, packet.data(), packet.size(), MSG_DONTWAIT);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n < 0 && errno == EAGAIN)
                        break;
                    // Zero means the program closed its end. Since this ends the stream,
                    // handle_packet() gets at least one byte.
                    if (n <= 0) {
                        end_stream(s, "left");
                        break;
                    }
                    handle_packet(s, packet.data(), std::size_t(n));
                }
            }
            // With POLLIN set, the loop above finds the end itself once the last packets are read.
            // A closing stream is not polled for input, so this is where its hang-up shows.
            if (!s.gone && (fds[i].revents & (POLLHUP | POLLERR)) && !(fds[i].revents & POLLIN))
                end_stream(s, "left");
        }
        // Runs whatever ended the wait, so requests do not delay sound that is due.
        tick(AudioClock::now());
        for (auto& s : streams_) {
            if (!s->gone)
                flush(*s);
            // The "closed" answer must have left the queue before the socket is closed.
            if (!s->gone && s->closing && s->outgoing.empty())
                end_stream(*s, "closed");
        }
        // The only place in the loop where streams are destroyed; the pointers in by_fd are no
        // longer used here.
        std::erase_if(streams_, [](const std::unique_ptr<Stream>& s) { return s->gone; });
    }
}

// Called with lock_ held and `size` at least 1. A repeated start, and tags that do not fit the
// stream's direction, are ignored.
void AudioService::handle_packet(Stream& stream, const std::uint8_t* packet, std::size_t size) {
    const std::uint8_t what = packet[0];
    if (!stream.output) {
        if (what == tag::start && !stream.started) {
            std::uint32_t bytes = 0;
            // The program's buffer size in bytes follows the tag; with any other length it counts
            // as not given.
            if (size == 5)
                std::memcpy(&bytes, packet + 1, 4);
            // 4096 bytes make packets of 2048 samples; 1000 bytes would be 500 samples and are
            // raised to 1102.
            stream.packet_frames =
                bytes == 0 ? kFewestFrames
                           : std::clamp<std::size_t>(bytes / 2, kFewestFrames, kMostFrames);
            stream.captured.clear();
            stream.started = true;
            // Later recorders join the run already going, as a restart would reset its timing.
            if (!microphone_running_)
                microphone_running_ = microphone_->run(true);
        } else if (what == tag::stop || what == tag::close) {
            // What was captured up to now goes out before the answer.
            if (stream.started) {
                capture(AudioClock::now());
                send_captured(stream, true);
            }
            // Cleared before settle_microphone(), which would otherwise still count this stream as
            // recording.
            stream.started = false;
            settle_microphone();
            send(stream,
                 {what == tag::stop ? std::uint8_t(tag::stopped) : std::uint8_t(tag::closed)});
            if (what == tag::close)
                stream.closing = true;
        }
        return;
    }
    switch (what) {
    case tag::data:
        stream.speaker->write(packet + 1, size - 1);
        break;
    case tag::pause:
        stream.speaker->pause(true);
        break;
    case tag::restart:
        stream.speaker->pause(false);
        break;
    case tag::reset:
    case tag::close: {
        // What was played before goes out first, so no count of it follows the answer.
        std::vector<std::uint8_t> played;
        stream.speaker->take_played(AudioClock::now(), played);
        if (!played.empty()) {
            if (stream.log)
                stream.log->append(played.data(), played.size());
            std::vector<std::uint8_t> count(5);
            count[0] = tag::played;
            const std::uint32_t n = std::uint32_t(played.size());
            std::memcpy(count.data() + 1, &n, 4);
            send(stream, std::move(count));
        }
        stream.speaker->reset();
        if (what == tag::close) {
            stream.log.reset();
            // From here tick() passes over the stream, so no further count is sent after the
            // answer.
            stream.closing = true;
        }
        send(stream,
             {what == tag::reset ? std::uint8_t(tag::reset_done) : std::uint8_t(tag::closed)});
        break;
    }
    default:
        break;
    }
}

// Called with lock_ held. Taking empties the microphone, so each recording stream gets its own
// copy in the same step, whichever one caused the call.
void AudioService::capture(AudioClock::time_point now) {
    if (!microphone_running_)
        return;
    const std::vector<std::int16_t> samples = microphone_->take(now);
    if (samples.empty())
        return;
    for (auto& s : streams_)
        if (!s->output && s->started && !s->gone)
            s->captured.insert(s->captured.end(), samples.begin(), samples.end());
}

// With 2500 samples held and packets of 1102, two packets go out and 296 samples stay. With `all`
// nothing stays, and packets are cut only at the largest size.
void AudioService::send_captured(Stream& stream, bool all) {
    const std::size_t whole =
        stream.captured.size() - stream.captured.size() % stream.packet_frames;
    const std::size_t count = all ? stream.captured.size() : whole;
    for (std::size_t at = 0; at < count;) {
        const std::size_t n = std::min(count - at, all ? kMostFrames : stream.packet_frames);
        std::vector<std::uint8_t> bytes(1 + 2 * n);
        bytes[0] = tag::captured;
        for (std::size_t i = 0; i < n; ++i) {
            // Split by hand into low and high byte, so the order does not depend on the machine.
            const auto v = std::uint16_t(stream.captured[at + i]);
            bytes[1 + 2 * i] = std::uint8_t(v);
            bytes[2 + 2 * i] = std::uint8_t(v >> 8);
        }
        send(stream, std::move(bytes), true);
        at += n;
    }
    // Samples leave the buffer even when send() dropped their packet; a slow reader loses them.
    stream.captured.erase(stream.captured.begin(), stream.captured.begin() + std::ptrdiff_t(count));
}

// Milliseconds until the recording stream nearest to a full packet has one. For 1102 missing
// samples it gives 50 after rounding up, plus 1: 51.
int AudioService::next_packet_due() const {
    std::size_t fewest = kMostFrames;
    for (const auto& s : streams_)
        if (!s->output && s->started && !s->gone)
            fewest =
                std::min(fewest, s->packet_frames - std::min(s->packet_frames, s->captured.size()));
    // Rounded up, and a millisecond more, so the packet is whole when the service wakes.
    return int((fewest * 1000 + kVoiceFormat.rate - 1) / kVoiceFormat.rate) + 1;
}

void AudioService::tick(AudioClock::time_point now) {
    capture(now);
    for (auto& s : streams_)
        if (!s->output && s->started && !s->gone)
            send_captured(*s, false);
    std::vector<std::uint8_t> played;
    for (auto& s : streams_) {
        // A closing stream's last count went out when its close was handled.
        if (!s->output || s->gone || s->closing)
            continue;
        played.clear();
        s->speaker->take_played(now, played);
        if (played.empty())
            continue;
        // The log receives bytes as they are played, so sound dropped by a reset before playing is
        // not in it.
        if (s->log)
            s->log->append(played.data(), played.size());
        std::vector<std::uint8_t> count(5);
        count[0] = tag::played;
        const std::uint32_t n = std::uint32_t(played.size());
        std::memcpy(count.data() + 1, &n, 4);
        send(*s, std::move(count));
    }
}

void AudioService::send(Stream& stream, std::vector<std::uint8_t> packet, bool droppable) {
    if (stream.gone)
        return;
    // Only captured audio is droppable; answers and counts are queued however long the queue is.
    // The test comes before the packet is added, so the queue can pass the limit by one packet.
    if (droppable && stream.outgoing_bytes > kMaxOutgoing)
        return;
    stream.outgoing_bytes += packet.size();
    stream.outgoing.push_back(std::move(packet));
    // Tried at once, so a packet need not wait for the next poll when the socket has room.
    flush(stream);
}

void AudioService::flush(Stream& stream) {
    while (!stream.gone && !stream.outgoing.empty()) {
        const std::vector<std::uint8_t>& p = stream.outgoing.front();
        // MSG_NOSIGNAL turns a vanished program into an error here instead of a SIGPIPE that could
        // end the process.
        ssize_t n = ::send(stream.fd, p.data(), p.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // The packet stays in front, keeping the order, and serve() then polls for room to write.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n < 0)
            return end_stream(stream, "left");
        // `p` refers to the front packet, so its size is read before the pop.
        stream.outgoing_bytes -= p.size();
        stream.outgoing.pop_front();
    }
}

// Stops the microphone when its last recorder has stopped or gone; starting is left to
// handle_packet().
void AudioService::settle_microphone() {
    const bool anyone = std::any_of(streams_.begin(), streams_.end(), [](const auto& s) {
        return !s->output && s->started && !s->gone;
    });
    if (microphone_running_ && !anyone) {
        microphone_->run(false);
        microphone_running_ = false;
    }
}

// May be called again without effect. It leaves the stream in streams_, because callers are often
// looping over that list or still hold a reference.
void AudioService::end_stream(Stream& stream, const char* why) {
    if (stream.gone)
        return;
    // Marked first, so settle_microphone() no longer counts this stream.
    stream.gone = true;
    if (!stream.output && stream.started) {
        stream.started = false;
        settle_microphone();
    }
    stream.speaker.reset();
    stream.log.reset();
    stream.outgoing.clear();
    ::close(stream.fd);
    // Orderly ends are not logged, only a program that went without closing its stream.
    if (std::strcmp(why, "closed") != 0 && std::strcmp(why, "ended with the device") != 0)
        log_.line(std::string(stream.output ? "speaker" : "microphone") + " stream of " +
                  stream.program + " " + why);
}

} // namespace device
