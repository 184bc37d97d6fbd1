#pragma once
// Per-thread COM state shared by the platform's COM pieces.

namespace platform::com {

// True while the calling thread has COM initialised.
bool thread_initialized();

} // namespace platform::com
