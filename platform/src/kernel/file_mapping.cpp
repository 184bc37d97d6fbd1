// File mappings backed by the paging file and their views. Unnamed mappings live in the process;
// named ones come from the device. A view holds its mapping object until it is unmapped.
#include "../device_client/wire.h"
#include "mapping_object.h"
#include "named_objects.h"

#include "platform/mapping.h"

#include <map>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {
namespace {

// The handheld maps views on 64 KiB boundaries.
constexpr std::uint64_t kAllocationGranularity = 64 * 1024;

// The shared pointer keeps the mapping object alive after its handle is closed. The length is kept
// because unmapping is given only an address.
struct View {
    std::shared_ptr<MappingObject> mapping;
    std::size_t length;
};

struct Views {
    std::mutex lock;
    std::map<const void*, View> by_address;
};

// Allocated once and never destroyed, so views can still be unmapped while static destructors run.
Views& views() {
    static Views* v = new Views;
    return *v;
}

} // namespace
} // namespace platform

using namespace platform;

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protection,
                          DWORD maximum_size_high, DWORD maximum_size_low, LPCWSTR name) {
    if (file != INVALID_HANDLE_VALUE) {
        // Mappings of files are not something the system makes.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // Only the low byte selects the page protection; higher bits are dropped without an error.
    const DWORD page = protection & 0xFFu;
    if (page != PAGE_READONLY && page != PAGE_READWRITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::uint64_t size = (std::uint64_t(maximum_size_high) << 32) | maximum_size_low;
    // An empty name counts as none. Named requests leave here, before the size checks, so the
    // provider receives even a size of 0.
    if (name && *name)
        return named_object_provider()->create_mapping(page, size, name);
    if (size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (size > wire::kMaxMappingSize) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // An anonymous memory file provides the shared pages. It starts empty, so ftruncate gives it
    // its size, and the close-on-exec flag keeps the descriptor out of programs started later.
    int fd = memfd_create("talkmesh-mapping", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0) {
        if (fd >= 0)
            close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HANDLE handle = insert_handle(std::make_shared<MappingObject>(fd, size, page));
    // Clears a stale error on success, since callers of this function commonly read the last error
    // even when they get a handle.
    if (handle)
        SetLastError(ERROR_SUCCESS);
    return handle;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desired_access, DWORD offset_high, DWORD offset_low,
                     DWORD bytes) {
    auto object = lookup_as<MappingObject>(mapping);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const bool write = (desired_access & FILE_MAP_WRITE) != 0;
    if (!write && (desired_access & FILE_MAP_READ) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (write && object->protection != PAGE_READWRITE) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::uint64_t offset = (std::uint64_t(offset_high) << 32) | offset_low;
    // The offset is compared with the size before the subtraction, which could otherwise wrap
    // below zero. With a size of 100000 and an offset of 65536, 34464 bytes remain: a request for
    // 40000 fails, and a request for 0 maps all that remain.
    if (offset % kAllocationGranularity != 0 || offset >= object->size ||
        bytes > object->size - offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::size_t length = bytes ? bytes : std::size_t(object->size - offset);
    void* address = mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                         object->fd, off_t(offset));
    if (address == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Views& v = views();
    std::lock_guard<std::mutex> guard(v.lock);
    v.by_address[address] = View{std::move(object), length};
    return address;
}

// Accepts only the exact address that MapViewOfFile returned; an address inside a view is not
// found.
BOOL UnmapViewOfFile(LPCVOID base_address) {
    std::shared_ptr<MappingObject> released; // may end the mapping, outside the lock
    {
        Views& v = views();
        std::lock_guard<std::mutex> guard(v.lock);
        auto it = v.by_address.find(base_address);
        if (it == v.by_address.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Unmapping and erasing happen under one lock. Once unmapped, the address may be handed to
        // another thread's new view, and that thread must not store its entry until the old one is
        // gone.
        munmap(const_cast<void*>(base_address), it->second.length);
        released = std::move(it->second.mapping);
        v.by_address.erase(it);
    }
    return TRUE;
}
