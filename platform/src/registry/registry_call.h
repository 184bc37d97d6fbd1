#pragma once
// What every registry call starts with: its key argument and a store of that key's database. Calls
// on a root check that the database file is still the one cached; calls on a handle keep to the
// database their key was opened in.
#include "key_handle.h"
#include "store_cache.h"

namespace platform::registry {

struct RegistryCall {
    KeyArgument key;
    StoreLease store;
};

inline LONG begin_call(HKEY key, RegistryCall& call) {
    LONG status = call.key.resolve(key);
    if (status != ERROR_SUCCESS)
        return status;
    call.store = lease_store(call.key.db_path(), call.key.is_root(), status);
    return status;
}

} // namespace platform::registry
