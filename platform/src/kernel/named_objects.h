#pragma once
// The seam to the device, which owns named mutexes, events and file mappings. Until a device
// connection installs its provider, named objects are refused.
#include "platform/types.h"

namespace platform {

struct NamedObjectProvider {
    HANDLE (*create_mutex)(BOOL initial_owner, LPCWSTR name);
    BOOL (*release_mutex)(HANDLE mutex);
    HANDLE (*create_event)(BOOL manual_reset, BOOL initial_state, LPCWSTR name);
    BOOL (*event_modify)(HANDLE event, DWORD function);
    // Waits on several named objects at once; the device decides.
    DWORD (*wait_many)(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds);
};

void set_named_object_provider(const NamedObjectProvider* provider);
const NamedObjectProvider* named_object_provider();

} // namespace platform
