// The device's microphone and speaker: each open asks the device for a stream of its own and
// talks to it over the socket the device hands back.
#include "../device_client/device_link.h"
#include "../device_client/device_lost.h"
#include "audio_backend.h"
#include "audio_wire.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::wave {
namespace {

namespace tag = audio_wire;
using platform::device::Connection;

// One stream's socket: a reader thread hands the device's packets to the sink and wakes callers
// that wait for an answer.
class DeviceStream {
public:
    DeviceStream(std::shared_ptr<Connection> connection, int fd, CaptureSink* capture,
                 PlaybackSink* playback)
        : connection_(std::move(connection)), fd_(fd), capture_(capture), playback_(playback) {
        reader_ = std::thread([this] { read_loop(); });
    }
    ~DeviceStream() {
        ask(tag::close, tag::closed);
        ::shutdown(fd_, SHUT_RDWR);
        reader_.join();
        ::close(fd_);
        connection_.reset();
        platform::device::release_connection();
    }
    DeviceStream(const DeviceStream&) = delete;
    DeviceStream& operator=(const DeviceStream&) = delete;

    void post(std::uint8_t what, const std::uint8_t* bytes = nullptr, std::size_t count = 0) {
        std::vector<std::uint8_t> packet(1 + count);
        packet[0] = what;
        if (count)
            std::memcpy(packet.data() + 1, bytes, count);
        for (;;) {
            ssize_t n = ::send(fd_, packet.data(), packet.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            return; // a device that is gone ends the program through the connection
        }
    }

    // Sends a request and waits until the device has answered it, and so has sent everything
    // that came before the answer.
    void ask(std::uint8_t what, std::uint8_t answer) {
        std::unique_lock<std::mutex> guard(lock_);
        const std::uint64_t seen = answers_[answer];
        guard.unlock();
        post(what);
        guard.lock();
        changed_.wait(guard, [&] { return ended_ || answers_[answer] != seen; });
    }

private:
    void read_loop() {
        std::vector<std::uint8_t> packet(tag::kMaxPacket);
        for (;;) {
            ssize_t n = ::recv(fd_, packet.data(), packet.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            const std::uint8_t what = packet[0];
            if (what == tag::captured && capture_) {
                capture_->captured(packet.data() + 1, std::size_t(n - 1));
            } else if (what == tag::played && playback_ && n == 5) {
                std::uint32_t count;
                std::memcpy(&count, packet.data() + 1, 4);
                playback_->played(count);
            } else if (what == tag::stopped || what == tag::reset_done || what == tag::closed) {
                std::lock_guard<std::mutex> guard(lock_);
                ++answers_[what];
                changed_.notify_all();
            }
        }
        std::lock_guard<std::mutex> guard(lock_);
        ended_ = true;
        changed_.notify_all();
    }

    std::shared_ptr<Connection> connection_;
    const int fd_;
    CaptureSink* const capture_;
    PlaybackSink* const playback_;
    std::thread reader_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::uint64_t answers_[256] = {};
    bool ended_ = false;
};

class DeviceInput : public InputStream {
public:
    explicit DeviceInput(std::unique_ptr<DeviceStream> stream) : stream_(std::move(stream)) {}
    void start(std::size_t buffer_bytes) override {
        const std::uint32_t bytes =
            std::uint32_t(std::min<std::size_t>(buffer_bytes, tag::kMaxPacket - 1));
        std::uint8_t size[4];
        std::memcpy(size, &bytes, 4);
        stream_->post(tag::start, size, bytes ? 4 : 0);
    }
    void stop() override { stream_->ask(tag::stop, tag::stopped); }

private:
    std::unique_ptr<DeviceStream> stream_;
};

class DeviceOutput : public OutputStream {
public:
    explicit DeviceOutput(std::unique_ptr<DeviceStream> stream) : stream_(std::move(stream)) {}
    void write(const std::uint8_t* bytes, std::size_t count) override {
        const std::size_t most = tag::kMaxPacket - 1;
        for (std::size_t at = 0; at < count; at += most)
            stream_->post(tag::data, bytes + at, std::min(most, count - at));
    }
    void pause() override { stream_->post(tag::pause); }
    void restart() override { stream_->post(tag::restart); }
    void reset() override { stream_->ask(tag::reset, tag::reset_done); }

private:
    std::unique_ptr<DeviceStream> stream_;
};

class DeviceBackend : public Backend {
public:
    MMRESULT open_input(const StreamFormat& format, CaptureSink& sink,
                        std::unique_ptr<InputStream>& stream) override {
        std::unique_ptr<DeviceStream> s;
        if (MMRESULT r = open(tag::input, format, &sink, nullptr, s))
            return r;
        stream = std::make_unique<DeviceInput>(std::move(s));
        return MMSYSERR_NOERROR;
    }
    MMRESULT open_output(const StreamFormat& format, PlaybackSink& sink,
                         std::unique_ptr<OutputStream>& stream) override {
        std::unique_ptr<DeviceStream> s;
        if (MMRESULT r = open(tag::output, format, nullptr, &sink, s))
            return r;
        stream = std::make_unique<DeviceOutput>(std::move(s));
        return MMSYSERR_NOERROR;
    }

private:
    static MMRESULT open(tag::Direction direction, const StreamFormat& format, CaptureSink* capture,
                         PlaybackSink* playback, std::unique_ptr<DeviceStream>& stream) {
        auto connection = platform::device::acquire_connection();
        if (!connection)
            return MMSYSERR_NODRIVER;
        const auto type = static_cast<wire::Type>(tag::kAudioOpen);
        wire::Writer request(type, connection->next_request_id());
        request.u8(direction).u32(format.channels).u32(format.bits).u32(format.rate);
        platform::device::Frame reply = connection->request(type, request);
        wire::Reader r = reply.reader();
        const MMRESULT result = r.u32();
        if (!r.done())
            platform::device::device_lost(connection->root(), "the device sent a malformed reply");
        const int fd = result == MMSYSERR_NOERROR ? reply.take_descriptor() : -1;
        if (fd < 0) {
            platform::device::release_connection();
            return result == MMSYSERR_NOERROR ? MMSYSERR_ERROR : result;
        }
        stream = std::make_unique<DeviceStream>(std::move(connection), fd, capture, playback);
        return MMSYSERR_NOERROR;
    }
};

} // namespace

std::shared_ptr<Backend> device_backend() {
    static std::shared_ptr<Backend> device = std::make_shared<DeviceBackend>();
    return device;
}

} // namespace platform::wave
