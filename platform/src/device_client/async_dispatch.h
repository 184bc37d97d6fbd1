#pragma once
// Frames the device sends of its own accord (no reply bit), handed out by frame type. Each area
// that receives such frames (windows, telephone lines, ...) registers one handler for each of its
// types, typically from a static initialiser or before it first asks the device for anything.
#include "frame.h"

#include <cstdint>
#include <functional>

namespace platform::device {

// Runs on the connection's reader thread. It must not wait for a reply from the device (the
// reader is the thread that would deliver it): it copies what it needs and wakes whoever serves it.
using AsyncFrameHandler = std::function<void(Frame& frame)>;

// Registers the handler for frames of `type`; registering a type again replaces its handler, and
// an empty handler removes it. Safe to call from any thread at any time.
void register_async_kind(std::uint16_t type, AsyncFrameHandler handler);
inline void register_async_kind(wire::Type type, AsyncFrameHandler handler) {
    register_async_kind(static_cast<std::uint16_t>(type), std::move(handler));
}

// Hands one frame to the handler of its type; frames of a type nobody registered are dropped.
void dispatch_async_frame(Frame& frame);

} // namespace platform::device
