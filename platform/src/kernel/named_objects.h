#pragma once
// The seam to the device, which owns named mutexes, events and file mappings. The device client
// serves it unless another provider is set; it connects to the device on first need.
#include "handle_table.h"

#include "platform/types.h"

namespace platform {

struct NamedObjectProvider {
    HANDLE (*create_mutex)(BOOL initial_owner, LPCWSTR name);
    BOOL (*release_mutex)(ExternalWaitable& mutex);
    HANDLE (*create_event)(BOOL manual_reset, BOOL initial_state, LPCWSTR name);
    BOOL (*event_modify)(ExternalWaitable& event, DWORD function);
    // Waits on several named objects at once; the device decides, time-outs included.
    DWORD(*wait_many)
    (DWORD count, ExternalWaitable* const* objects, BOOL wait_all, DWORD milliseconds);
    // A paging-file backed mapping of `size` bytes, or the existing one of that name.
    HANDLE (*create_mapping)(DWORD protection, ULONGLONG size, LPCWSTR name);
    // An existing event of that name (ERROR_FILE_NOT_FOUND when there is none); may be null.
    HANDLE (*open_event)(LPCWSTR name);
    // An existing mutex of that name, likewise; may be null.
    HANDLE (*open_mutex)(LPCWSTR name);
};

void set_named_object_provider(const NamedObjectProvider* provider);
// The provider in use: the one set, else the device client's.
const NamedObjectProvider* named_object_provider();
// The device client's provider.
const NamedObjectProvider& device_named_objects();

} // namespace platform
