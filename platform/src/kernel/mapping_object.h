#pragma once
// The kernel object of a file mapping: a shared memory descriptor of a fixed size. Views hold
// the object, so it outlives its handles while a view is mapped.
#include "handle_table.h"

#include <cstdint>
#include <unistd.h>

namespace platform {

class MappingObject : public KernelObject {
public:
    MappingObject(int fd, std::uint64_t size, DWORD protection)
        : fd(fd), size(size), protection(protection) {}
    ~MappingObject() override {
        if (fd >= 0)
            ::close(fd);
    }
    const int fd;
    const std::uint64_t size;
    const DWORD protection; // PAGE_READONLY or PAGE_READWRITE
};

} // namespace platform
