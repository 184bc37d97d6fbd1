/*
 * Wraps an unnamed event that starts unset; with manual_reset it stays set until reset(),
 * otherwise one released wait clears it.
 */
#include "foundation/event.h"

namespace os {

Event::Event(bool manual_reset)
    : handle_(new HANDLE(CreateEventW(nullptr, manual_reset, FALSE, nullptr))) {}

Event::~Event() {
    CloseHandle(*handle_);
    delete handle_;
}

void Event::wait() {
    WaitForSingleObject(*handle_, INFINITE);
}
void Event::set() {
    EventModify(*handle_, EVENT_SET);
}
void Event::reset() {
    EventModify(*handle_, EVENT_RESET);
}

} // namespace os
