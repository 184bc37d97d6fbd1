/*
 * Keeps one process-wide map from frame type to handler: registrations change it under an
 * exclusive lock, and dispatch looks handlers up under a shared one.
 */
#include "async_dispatch.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace platform::device {
namespace {

struct Table {
    std::shared_mutex lock;
    std::unordered_map<std::uint16_t, std::shared_ptr<const AsyncFrameHandler>> handlers;
};

Table& table() {
    static Table* t = new Table; // the reader thread may outlive static destruction
    return *t;
}

} // namespace

void register_async_kind(std::uint16_t type, AsyncFrameHandler handler) {
    Table& t = table();
    std::unique_lock<std::shared_mutex> guard(t.lock);
    if (handler)
        t.handlers[type] = std::make_shared<const AsyncFrameHandler>(std::move(handler));
    else
        t.handlers.erase(type);
}

void dispatch_async_frame(Frame& frame) {
    std::shared_ptr<const AsyncFrameHandler> handler;
    {
        Table& t = table();
        std::shared_lock<std::shared_mutex> guard(t.lock);
        auto it = t.handlers.find(frame.header.type);
        if (it == t.handlers.end())
            return;
        // This copy keeps the handler alive once the lock is gone, so a handler may register or
        // remove types, even its own, without deadlock.
        handler = it->second;
    }
    (*handler)(frame);
}

} // namespace platform::device
