#pragma once
// Where the device of a device root answers: an abstract Unix socket whose name the device draws
// at random each time it starts and writes into the root's private folder, readable only by its
// user. Another user can neither guess the name before the device binds it nor read it; anyone
// may still connect, so both ends check the peer's user. Shared by the platform's client and the
// device.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::wire {

// The file in the root's private folder that names the socket of the running device.
inline std::string socket_name_file(const std::string& canonical_root) {
    return canonical_root + "/.talkmesh/socket-name";
}

// A fresh name for this user's device: 128 random bits. Empty when the system gives no
// randomness.
inline std::string random_socket_name(unsigned uid) {
    unsigned char bits[16];
    std::size_t have = 0;
    while (have < sizeof bits) {
        ssize_t n = ::getrandom(bits + have, sizeof bits - have, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        have += std::size_t(n);
    }
    std::string name = "talkmesh-device." + std::to_string(uid) + ".";
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned char b : bits) {
        name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    return name;
}

// The name written by the root's device, when the file is there, is the user's own and holds a
// name of the user's devices; nothing otherwise.
inline std::optional<std::string> read_socket_name(const std::string& canonical_root,
                                                   unsigned uid) {
    const int fd = ::open(socket_name_file(canonical_root).c_str(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    char buffer[128];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == uid)
        n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0 || std::size_t(n) >= sizeof buffer)
        return std::nullopt;
    std::string name(buffer, std::size_t(n));
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    const std::string prefix = "talkmesh-device." + std::to_string(uid) + ".";
    if (name.size() != prefix.size() + 32 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos)
        return std::nullopt;
    return name;
}

// Fills an abstract socket address; returns its length for bind and connect.
inline socklen_t socket_address(const std::string& name, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    std::size_t n =
        name.size() < sizeof(address.sun_path) - 1 ? name.size() : sizeof(address.sun_path) - 1;
    name.copy(address.sun_path + 1, n);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

} // namespace platform::wire
