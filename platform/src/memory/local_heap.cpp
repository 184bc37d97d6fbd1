// LocalAlloc, LocalSize and LocalFree: blocks of the C++ heap, known by a table so that a stale
// or foreign handle fails cleanly instead of being freed.
#include "platform/errors.h"
#include "platform/memory.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// No program of the handheld asks for more than this in one block.
constexpr UINT kLargestBlock = 256u * 1024 * 1024;

struct Heap {
    std::mutex lock;
    std::unordered_map<void*, UINT> blocks;
};

Heap& heap() {
    static Heap* h = new Heap;
    return *h;
}

} // namespace

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    if ((flags & ~(LMEM_MOVEABLE | LMEM_ZEROINIT)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    char* block = bytes > kLargestBlock ? nullptr : new (std::nothrow) char[bytes ? bytes : 1];
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & LMEM_ZEROINIT)
        std::memset(block, 0, bytes);
    Heap& h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    h.blocks[block] = bytes;
    return block;
}

UINT LocalSize(HLOCAL block) {
    Heap& h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    auto found = h.blocks.find(block);
    if (found == h.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return found->second;
}

HLOCAL LocalFree(HLOCAL block) {
    if (!block)
        return nullptr;
    Heap& h = heap();
    {
        std::lock_guard<std::mutex> guard(h.lock);
        if (h.blocks.erase(block) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return block;
        }
    }
    delete[] static_cast<char*>(block);
    return nullptr;
}
