#pragma once
// The process's link to its device. It connects on first need, starting a device when none
// answers, and lets the connection go when nothing of this process lives in the device any more
// (no handle, view or owned mutex), so a program that is done with the device does not end with it.
#include "connection.h"

#include <memory>

namespace platform::device {

// Takes one use of the connection, connecting first when there is none. Null (with the last
// error set) when no device can be reached; `report` says why on standard error, once.
std::shared_ptr<Connection> acquire_connection(bool report = true);

// Gives back uses taken with acquire_connection or add_uses; the last one closes the connection.
void release_connection(std::size_t uses = 1);

// Adds uses to the connection that is open (owned mutexes count as uses).
void add_uses(std::size_t uses);

// The connection that is open, without connecting.
std::shared_ptr<Connection> current_connection();

} // namespace platform::device
