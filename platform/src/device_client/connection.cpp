/*
 * Talks to the device process over a Unix socket in frames. Connection::open finds the socket,
 * checks whose process answers and exchanges greetings on the calling thread, then starts a reader
 * thread that runs read_loop. That loop cuts the byte stream into frames, and dispatch files
 * replies under their request id in replies_ or passes other frames to the handlers by type.
 * request reserves its id there, sends, and sleeps until its own reply is filed, so several
 * threads can ask at once. A connection that breaks before close was called ends in device_lost.
 */
#include "connection.h"

#include "async_dispatch.h"
#include "device_lost.h"
#include "socket_address.h"

#include "platform/kernel.h"

#include <cerrno>
#include <deque>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::device {
namespace {

// Limits each wait for data, not the whole greeting: the time starts again whenever some bytes
// arrive.
constexpr int kGreetingTimeoutMs = 10000;

std::string program_name() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "program";
    // readlink adds no terminating zero, so the length has to be given.
    std::string exe(buffer, std::size_t(n));
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // text. "/usr/bin/notes" becomes "notes".
    return exe.substr(exe.find_last_of('/') + 1);
}

// What the device tells other programs this process runs (OpenProcess, GetModuleFileNameW).
std::u16string handheld_program_path() {
    char16_t buffer[1024];
    // A result as large as the buffer means the path was cut off, so it counts as a failure and
    // gives an empty path.
    const DWORD n = GetModuleFileNameW(nullptr, buffer, 1024);
    return n > 0 && n < 1024 ? std::u16string(buffer, n) : std::u16string();
}

// send may take only part of the bytes, so this goes on from where it stopped. MSG_NOSIGNAL turns
// a closed peer into an error instead of a SIGPIPE that would end the process.
bool send_bytes(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        p += k;
        n -= std::size_t(k);
    }
    return true;
}

// Reads one whole frame before the reader thread runs (the greeting), with a time-out.
bool read_frame_blocking(int fd, Frame& frame) {
    std::vector<std::uint8_t> bytes;
    // Reads until `bytes` holds `want` in total, so the second call counts the header as already
    // there.
    auto fill = [&](std::size_t want) {
        while (bytes.size() < want) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, kGreetingTimeoutMs);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            std::uint8_t chunk[4096];
            // Never asks for more than is missing: bytes of a following frame have to stay in the
            // socket for read_loop, which starts with an empty buffer.
            ssize_t n = ::recv(fd, chunk, std::min(sizeof chunk, want - bytes.size()), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        return true;
    };
    if (!fill(wire::kHeaderSize))
        return false;
    frame.header = wire::read_header(bytes.data());
    // Checked before the body is read, so a wrong size cannot make this wait for or store more
    // than kMaxBody. Descriptors are refused because a plain recv cannot receive them.
    if (frame.header.size > wire::kMaxBody || frame.header.descriptors != 0)
        return false;
    if (!fill(wire::kHeaderSize + frame.header.size))
        return false;
    frame.body.assign(bytes.begin() + wire::kHeaderSize, bytes.end());
    return true;
}

} // namespace

std::shared_ptr<Connection> Connection::open(const std::string& root, OpenResult& result,
                                             std::string& detail) {
    // The failures below keep this result unless they mean that no device is there, which sets
    // nobody_answers.
    result = OpenResult::refused;
    const std::optional<std::string> socket_name = wire::read_socket_name(root, ::geteuid());
    if (!socket_name) {
        result = OpenResult::nobody_answers;
        detail = "no device answers";
        return nullptr;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        detail = "no socket";
        return nullptr;
    }
    sockaddr_un address;
    socklen_t length = wire::socket_address(*socket_name, address);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        // Saved first because closing the socket may change errno.
        int e = errno;
        ::close(fd);
        if (e == ECONNREFUSED || e == ENOENT || e == EAGAIN) {
            result = OpenResult::nobody_answers;
            detail = "no device answers";
        } else {
            detail = "cannot connect";
        }
        return nullptr;
    }
    // Anyone may bind an abstract name, the name of a device that ended too: talk only to a
    // device of our own user. A name taken over by another user is as good as no device, so a
    // new one (with a new name) may start.
    ucred peer{};
    socklen_t peer_size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 ||
        peer.uid != ::geteuid()) {
        ::close(fd);
        result = OpenResult::nobody_answers;
        detail = "the device's last name is held by user " + std::to_string(peer.uid);
        return nullptr;
    }
    // The greeting uses id 0, which next_request_id never gives out.
    wire::Writer hello(wire::Type::hello, 0);
    hello.u32(wire::kMagic)
        .u32(wire::kVersion)
        .u8(static_cast<std::uint8_t>(wire::Role::program))
        .text8(program_name())
        .text16(handheld_program_path());
    const auto& bytes = hello.finish();
    Frame reply;
    // A device that takes no more connections answers before the greeting and closes, so the
    // answer is read even when the greeting could not be sent.
    send_bytes(fd, bytes.data(), bytes.size());
    if (!read_frame_blocking(fd, reply) ||
        reply.header.type != (static_cast<std::uint16_t>(wire::Type::hello) | wire::kReplyBit)) {
        ::close(fd);
        detail = "the device did not answer the greeting";
        return nullptr;
    }
    wire::Reader r = reply.reader();
    std::uint32_t version = r.u32();
    auto status = static_cast<wire::HelloStatus>(r.u32());
    std::uint32_t pid = r.u32();
    // Tested before the general refusal below, which would otherwise blame the version.
    if (r.ok() && status == wire::HelloStatus::busy) {
        ::close(fd);
        detail = "the device serves as many connections as it takes";
        return nullptr;
    }
    if (!r.ok() || status != wire::HelloStatus::accepted) {
        ::close(fd);
        detail = "the device speaks version " + std::to_string(version) + ", this program " +
                 std::to_string(wire::kVersion);
        return nullptr;
    }
    result = OpenResult::connected;
    std::shared_ptr<Connection> c(new Connection(fd, root, pid));
    // The thread gets a plain pointer on purpose: a shared one would keep the connection alive for
    // as long as the thread runs, and the destructor that stops the thread would never be reached.
    c->reader_ = std::thread([raw = c.get()] { raw->read_loop(); });
    return c;
}

Connection::Connection(int fd, std::string root, std::uint32_t device_pid)
    : fd_(fd), root_(std::move(root)), device_pid_(device_pid) {}

Connection::~Connection() {
    // Stops the reader before the descriptor is closed; otherwise the reader could go on receiving
    // from a number the system has given to another file.
    close();
    ::close(fd_);
}

void Connection::close() {
    std::call_once(closed_, [this] {
        // Set before the shutdown, which wakes the reader with an end of stream: it then finds the
        // flag and leaves quietly instead of reporting a lost device.
        closing_.store(true);
        ::shutdown(fd_, SHUT_RDWR);
        if (reader_.joinable()) {
            // A thread cannot join itself, so a close made on the reader thread detaches it.
            if (reader_.get_id() == std::this_thread::get_id())
                reader_.detach();
            else
                reader_.join();
        }
    });
}

// The counter wraps from 4294967295 to 0, and that value is skipped.
std::uint32_t Connection::next_request_id() {
    for (;;) {
        std::uint32_t id = next_id_.fetch_add(1);
        if (id != 0)
            return id;
    }
}

void Connection::send_all(const std::vector<std::uint8_t>& bytes) {
    // Held for the whole frame, because a frame may take several sends and two writers would
    // otherwise mix their bytes.
    std::lock_guard<std::mutex> guard(write_lock_);
    if (!send_bytes(fd_, bytes.data(), bytes.size()) && !closing_.load())
        device_lost(root_, "the device stopped taking requests");
}

// Blocks until the reader thread files the reply, so it must not be called on that thread. The id
// in the frame has to be unique among the requests still waiting, since it is the key to the
// reply.
Frame Connection::request(wire::Type type, wire::Writer& frame) {
    const auto& bytes = frame.finish();
    std::uint32_t id = wire::read_header(bytes.data()).id;
    {
        std::lock_guard<std::mutex> guard(replies_lock_);
        // The empty slot has to exist before sending: the reply may come in before the wait below
        // begins, and dispatch treats an id without a slot as an error.
        replies_[id];
    }
    send_all(bytes);
    std::unique_lock<std::mutex> lock(replies_lock_);
    // All askers share one condition variable, so each wakes for any reply and goes back to sleep
    // while its own slot is empty.
    replies_changed_.wait(lock, [&] { return replies_[id].has_value(); });
    Frame reply = std::move(*replies_[id]);
    replies_.erase(id);
    if (reply.header.type != (static_cast<std::uint16_t>(type) | wire::kReplyBit))
        device_lost(root_, "the device answered out of turn");
    return reply;
}

// Reserves no slot for a reply, so it suits only frames the device does not answer; an answer
// would count as one to a request nobody made.
void Connection::post(wire::Writer& frame) {
    send_all(frame.finish());
}

void Connection::dispatch(Frame&& frame) {
    if (frame.header.type & wire::kReplyBit) {
        {
            std::lock_guard<std::mutex> guard(replies_lock_);
            auto it = replies_.find(frame.header.id);
            // A filled slot means a second answer to the same request, which is treated like an
            // unknown id.
            if (it == replies_.end() || it->second.has_value())
                device_lost(root_, "the device answered a request nobody made");
            it->second = std::move(frame);
        }
        // Woken after the lock is let go, the asker does not wake a second time for the lock.
        replies_changed_.notify_all();
        return;
    }
    dispatch_async_frame(frame);
}

void Connection::read_loop() {
    // Holds the start of a frame whose rest has not arrived yet, from one read to the next.
    std::vector<std::uint8_t> buffer;
    std::deque<int> descriptors; // received ahead of the frame that carries them
    // Closes the descriptors that no frame has taken yet, then stays silent if the connection is
    // being closed on our side.
    auto lost = [&](const char* why) {
        for (int fd : descriptors)
            ::close(fd);
        if (closing_.load())
            return;
        device_lost(root_, why);
    };
    for (;;) {
        std::uint8_t chunk[65536];
        // Room for as many descriptors as one frame may carry; when more arrive than fit, the
        // kernel sets MSG_CTRUNC, which is tested below.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * wire::kMaxDescriptors)];
        iovec io{chunk, sizeof chunk};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(fd_, &message, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR)
            continue;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                // cmsg_len includes the control header, so that is taken off first: 8 bytes of
                // data with a 4-byte int are two descriptors.
                std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < count; ++i) {
                    int fd;
                    std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                    descriptors.push_back(fd);
                }
            }
        }
        if (n <= 0)
            return lost(n == 0 ? "the device closed the connection" : "the connection failed");
        if (message.msg_flags & MSG_CTRUNC)
            return lost("the device sent more descriptors than a frame may carry");
        buffer.insert(buffer.end(), chunk, chunk + n);
        std::size_t used = 0;
        // One read may bring several frames or only part of one. With one and a half frames in the
        // buffer, the first is dispatched and the half stays for the next read.
        while (buffer.size() - used >= wire::kHeaderSize) {
            wire::Header h = wire::read_header(buffer.data() + used);
            // Tested as soon as the header is complete, so a wrong size cannot make the buffer
            // grow while waiting for a body that never ends.
            if (h.size > wire::kMaxBody || h.descriptors > wire::kMaxDescriptors)
                return lost("the device sent a malformed frame");
            if (buffer.size() - used < wire::kHeaderSize + h.size)
                break;
            if (descriptors.size() < h.descriptors)
                return lost("a frame came without its descriptors");
            Frame frame;
            frame.header = h;
            const std::uint8_t* body = buffer.data() + used + wire::kHeaderSize;
            frame.body.assign(body, body + h.size);
            // Descriptors are taken in the order they arrived, which matches them to their frames
            // when several frames wait in the buffer.
            for (std::uint16_t i = 0; i < h.descriptors; ++i) {
                frame.descriptors.push_back(descriptors.front());
                descriptors.pop_front();
            }
            used += wire::kHeaderSize + h.size;
            dispatch(std::move(frame));
        }
        // Removes all finished frames in one go, so the remaining bytes are moved once per read
        // and not once per frame.
        buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(used));
    }
}

} // namespace platform::device
