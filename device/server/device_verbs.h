#pragma once
// Every verb of the device, from all its services: the device adds them before it serves, and
// devicectl lists them when no device runs.
namespace device {

void add_device_verbs();

} // namespace device
