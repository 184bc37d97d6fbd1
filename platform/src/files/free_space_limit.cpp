/*
 * Keeps one atomic byte cap that a test hook stores and free_space_limit() loads, starting at the
 * largest ULONGLONG.
 */
#include "free_space_limit.h"

#include "platform/file_test_hooks.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<ULONGLONG> g_limit{~ULONGLONG{0}};

} // namespace

ULONGLONG free_space_limit() {
    return g_limit.load();
}

} // namespace platform

void PlatformTest_LimitFreeSpace(ULONGLONG bytes) {
    platform::g_limit.store(bytes);
}
