#pragma once
// An unnamed event for hand-shakes between threads.
#include "platform/kernel.h"

namespace os {

class Event {
public:
    explicit Event(bool manual_reset);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void wait();
    void set();
    void reset();
    HANDLE handle() const { return *handle_; }

private:
    HANDLE* handle_;
};

} // namespace os
