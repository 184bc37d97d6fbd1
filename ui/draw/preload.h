#pragma once
// A hint that memory is about to be read, so the cache can fetch it ahead. It never faults, so
// addresses past the end of a block are fine.
#include <cstdint>

namespace ui {

inline void preload(std::uintptr_t address) {
    __builtin_prefetch(reinterpret_cast<const void*>(address));
}

inline void preload(const void* base, std::uintptr_t offset = 0) {
    preload(reinterpret_cast<std::uintptr_t>(base) + offset);
}

} // namespace ui
