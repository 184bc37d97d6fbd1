#pragma once
// Where the device of a device root answers: an abstract Unix socket named from the user id and
// a hash of the canonical root, so each user's roots get their own device and nothing is left in
// the file system. Shared by the platform's client and the device.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>

namespace platform::wire {

// FNV-1a, 64 bits: stable across builds and machines.
inline std::uint64_t root_hash(std::string_view canonical_root) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : canonical_root) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// The socket's name without the leading zero byte of the abstract namespace.
inline std::string socket_name(unsigned uid, std::string_view canonical_root) {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "talkmesh-device.%u.%016llx", uid,
                  static_cast<unsigned long long>(root_hash(canonical_root)));
    return buffer;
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
