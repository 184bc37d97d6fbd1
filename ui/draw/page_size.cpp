/*
 * Keeps the page size in one atomic, where 0 means not read yet.
 */
#include "ui/draw/page_size.h"

#include "platform/system.h"

#include <atomic>

namespace ui {
namespace {

std::atomic<int> stored_page_size{0};

} // namespace

int read_page_size() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    const int value = int(info.dwPageSize);
    stored_page_size.store(value, std::memory_order_relaxed);
    return value;
}

int page_size() {
    // Relaxed order is enough: threads racing here each ask the platform and store the same value.
    const int value = stored_page_size.load(std::memory_order_relaxed);
    return value ? value : read_page_size();
}

} // namespace ui
