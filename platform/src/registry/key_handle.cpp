/*
 * Resolves a key argument to a database path and key id, by arithmetic for a root and through the
 * handle table otherwise, and wraps a key found below it in a new handle to the same database.
 */
#include "key_handle.h"

#include "store_cache.h"

namespace platform::registry {

bool is_predefined_root(HKEY key) {
    auto value = reinterpret_cast<std::uintptr_t>(key);
    auto first = reinterpret_cast<std::uintptr_t>(HKEY_CLASSES_ROOT);
    return value >= first && value < first + kRootCount;
}

LONG KeyArgument::resolve(HKEY key) {
    if (is_predefined_root(key)) {
        root_path_ = &current_registry_path(spare_root_path_);
        // The id is the handle's distance from the first root: the third root gets kFirstRootId +
        // 2.
        root_id_ = kFirstRootId + KeyId(reinterpret_cast<std::uintptr_t>(key) -
                                        reinterpret_cast<std::uintptr_t>(HKEY_CLASSES_ROOT));
        return ERROR_SUCCESS;
    }
    object_ = lookup_as<RegistryKey>(reinterpret_cast<HANDLE>(key));
    return object_ ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

HKEY open_key_handle(const KeyArgument& base, KeyId key, REGSAM access) {
    HANDLE handle = insert_handle(std::make_shared<RegistryKey>(base.db_path(), key, access));
    return reinterpret_cast<HKEY>(handle);
}

} // namespace platform::registry
