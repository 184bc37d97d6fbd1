// The device's microphone and speaker: each open asks the device for a stream of its own and
// talks to it over the socket the device hands back.
#include "../device_client/device_link.h"
#include "../device_client/device_lost.h"
#include "../window/queue_source.h"
#include "audio_backend.h"
#include "audio_wire.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::wave {
namespace {

namespace tag = audio_wire;
using platform::device::Connection;

// One stream's socket. Its packets go to the sinks and its answers to callers that wait for
// them. One reader at a time: a thread of the stream's own, or, for input whose notices go to a
// thread, that thread's message waits (this is then a source of its queue) and a caller that
// asks for an answer, under `reading_`.
class StreamSocket : public platform::window::QueueSource,
                     public std::enable_shared_from_this<StreamSocket> {
public:
    StreamSocket(int fd, CaptureSink* capture, PlaybackSink* playback)
        : fd_(fd), capture_(capture), playback_(playback), packet_(tag::kMaxPacket) {}

    int descriptor() const override { return fd_; }

    // From the notice thread's waits: one packet, as the device sends one per buffer; a wait
    // that finds another there pumps again at once.
    void pump() override {
        std::lock_guard<std::mutex> reading(reading_);
        if (detached_)
            return;
        // At the end the descriptor stays readable: no wait should watch it any more.
        if (read_packet(MSG_DONTWAIT) == Got::end)
            platform::window::remove_queue_source(notice_thread_, this);
    }

    // The reader thread's loop, until the stream ends.
    void read_all() {
        while (read_packet(0) == Got::packet) {
        }
    }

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

    // Sends a request and returns once the device has answered it, and so has sent everything
    // that came before the answer.
    void ask(std::uint8_t what, std::uint8_t answer) {
        if (notice_thread_) {
            // Nobody else may be reading when this caller blocks: it reads for itself.
            std::lock_guard<std::mutex> reading(reading_);
            const std::uint64_t seen = answers(answer);
            post(what);
            while (answers(answer) == seen && read_packet(0) == Got::packet) {
            }
            return;
        }
        std::unique_lock<std::mutex> guard(lock_);
        const std::uint64_t seen = answers_[answer];
        guard.unlock();
        post(what);
        guard.lock();
        changed_.wait(guard, [&] { return ended_ || answers_[answer] != seen; });
    }

    // Makes this a source of `thread`'s queue; false when the thread has no queue.
    bool pump_from(DWORD thread) {
        notice_thread_ = thread;
        if (platform::window::add_queue_source(thread, shared_from_this()))
            return true;
        notice_thread_ = 0;
        return false;
    }

    // No wait watches the socket and no pump reads it once this returns.
    void stop_pumping() {
        if (!notice_thread_)
            return;
        platform::window::remove_queue_source(notice_thread_, this);
        std::lock_guard<std::mutex> reading(reading_);
        detached_ = true;
    }

private:
    enum class Got { packet, nothing, end };

    Got read_packet(int flags) {
        ssize_t n;
        do
            n = ::recv(fd_, packet_.data(), packet_.size(), flags);
        while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Got::nothing;
        if (n <= 0) {
            std::lock_guard<std::mutex> guard(lock_);
            ended_ = true;
            changed_.notify_all();
            return Got::end;
        }
        const std::uint8_t what = packet_[0];
        if (what == tag::captured && capture_) {
            capture_->captured(packet_.data() + 1, std::size_t(n - 1));
        } else if (what == tag::played && playback_ && n == 5) {
            std::uint32_t count;
            std::memcpy(&count, packet_.data() + 1, 4);
            playback_->played(count);
        } else if (what == tag::stopped || what == tag::reset_done || what == tag::closed) {
            std::lock_guard<std::mutex> guard(lock_);
            ++answers_[what];
            changed_.notify_all();
        }
        return Got::packet;
    }

    std::uint64_t answers(std::uint8_t answer) {
        std::lock_guard<std::mutex> guard(lock_);
        return ended_ ? ~std::uint64_t{0} : answers_[answer];
    }

    const int fd_;
    CaptureSink* const capture_;
    PlaybackSink* const playback_;
    DWORD notice_thread_ = 0;
    std::mutex reading_;
    bool detached_ = false;            // under reading_
    std::vector<std::uint8_t> packet_; // under reading_, or the reader thread's
    std::mutex lock_;
    std::condition_variable changed_;
    std::uint64_t answers_[256] = {};
    bool ended_ = false;
};

// A stream as its device calls see it: the socket, read by its notice thread's waits where it
// can be, else by a thread of its own.
class DeviceStream {
public:
    DeviceStream(std::shared_ptr<Connection> connection, int fd, CaptureSink* capture,
                 PlaybackSink* playback, DWORD notice_thread)
        : connection_(std::move(connection)),
          socket_(std::make_shared<StreamSocket>(fd, capture, playback)) {
        if (!notice_thread || !socket_->pump_from(notice_thread))
            reader_ = std::thread([socket = socket_] { socket->read_all(); });
    }
    ~DeviceStream() {
        socket_->ask(tag::close, tag::closed);
        socket_->stop_pumping();
        ::shutdown(socket_->descriptor(), SHUT_RDWR);
        if (reader_.joinable())
            reader_.join();
        ::close(socket_->descriptor());
        connection_.reset();
        platform::device::release_connection();
    }
    DeviceStream(const DeviceStream&) = delete;
    DeviceStream& operator=(const DeviceStream&) = delete;

    void post(std::uint8_t what, const std::uint8_t* bytes = nullptr, std::size_t count = 0) {
        socket_->post(what, bytes, count);
    }
    void ask(std::uint8_t what, std::uint8_t answer) { socket_->ask(what, answer); }

private:
    std::shared_ptr<Connection> connection_;
    std::shared_ptr<StreamSocket> socket_;
    std::thread reader_;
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
    MMRESULT open_input(const StreamFormat& format, CaptureSink& sink, DWORD notice_thread,
                        std::unique_ptr<InputStream>& stream) override {
        std::unique_ptr<DeviceStream> s;
        if (MMRESULT r = open(tag::input, format, &sink, nullptr, notice_thread, s))
            return r;
        stream = std::make_unique<DeviceInput>(std::move(s));
        return MMSYSERR_NOERROR;
    }
    MMRESULT open_output(const StreamFormat& format, PlaybackSink& sink,
                         std::unique_ptr<OutputStream>& stream) override {
        std::unique_ptr<DeviceStream> s;
        if (MMRESULT r = open(tag::output, format, nullptr, &sink, 0, s))
            return r;
        stream = std::make_unique<DeviceOutput>(std::move(s));
        return MMSYSERR_NOERROR;
    }

private:
    static MMRESULT open(tag::Direction direction, const StreamFormat& format, CaptureSink* capture,
                         PlaybackSink* playback, DWORD notice_thread,
                         std::unique_ptr<DeviceStream>& stream) {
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
        stream = std::make_unique<DeviceStream>(std::move(connection), fd, capture, playback,
                                                notice_thread);
        return MMSYSERR_NOERROR;
    }
};

} // namespace

std::shared_ptr<Backend> device_backend() {
    static std::shared_ptr<Backend> device = std::make_shared<DeviceBackend>();
    return device;
}

} // namespace platform::wave
