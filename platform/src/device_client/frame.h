#pragma once
// One frame received from the device, with the descriptors passed along with it.
#include "wire.h"

#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::device {

struct Frame {
    wire::Header header{};
    std::vector<std::uint8_t> body;
    std::vector<int> descriptors; // owned until taken

    Frame() = default;
    Frame(Frame&& other) noexcept
        : header(other.header), body(std::move(other.body)),
          descriptors(std::exchange(other.descriptors, {})) {}
    Frame& operator=(Frame&& other) noexcept {
        if (this != &other) {
            close_descriptors();
            header = other.header;
            body = std::move(other.body);
            descriptors = std::exchange(other.descriptors, {});
        }
        return *this;
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame() { close_descriptors(); }

    // The first descriptor, now owned by the caller; -1 when none came.
    int take_descriptor() {
        if (descriptors.empty())
            return -1;
        int fd = descriptors.front();
        descriptors.erase(descriptors.begin());
        return fd;
    }
    wire::Reader reader() const { return wire::Reader(body); }

private:
    void close_descriptors() {
        for (int fd : descriptors)
            ::close(fd);
        descriptors.clear();
    }
};

} // namespace platform::device
