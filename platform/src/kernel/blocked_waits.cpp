/*
 * Records which threads are inside a blocking wait, in a list guarded by the wait lock.
 */
#include "blocked_waits.h"

#include "handle_table.h"

#include "platform/kernel.h"

#include <mutex>
#include <set>

namespace platform {
namespace {

std::multiset<DWORD>& blocked_threads() {
    static auto* threads = new std::multiset<DWORD>;
    return *threads;
}

} // namespace

BlockedInWait::BlockedInWait(bool blocks) {
    if (!blocks)
        return;
    thread_ = GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(wait_mutex());
    blocked_threads().insert(thread_);
}

BlockedInWait::~BlockedInWait() {
    if (!thread_)
        return;
    std::lock_guard<std::mutex> guard(wait_mutex());
    // Erasing through the iterator removes one entry, so a thread with nested scopes stays marked
    // until the outermost ends.
    blocked_threads().erase(blocked_threads().find(thread_));
}

bool blocked_in_wait_locked(DWORD thread) {
    return blocked_threads().count(thread) != 0;
}

} // namespace platform
