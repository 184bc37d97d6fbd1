// The key calls: create, open, close, delete, enumerate, flush.
#include "registry_call.h"

#include <algorithm>

using namespace platform::registry;

namespace {

// A handle to the key found, or ERROR_TOO_MANY_OPEN_FILES when the handle table is full.
LONG open_found_key(const KeyArgument& base, KeyId found, REGSAM access, PHKEY result,
                    LPDWORD disposition, bool created = false) {
    HKEY handle = open_key_handle(base, found, access);
    if (!handle)
        return ERROR_TOO_MANY_OPEN_FILES;
    *result = handle;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

} // namespace

LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM access,
                     LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    RegistryCall call;
    LONG status = begin_call(key, call);
    KeyId found = 0;
    bool created = false;
    if (status == ERROR_SUCCESS &&
        call.store->remembered_key(call.key.id(), folded_key_path(sub_key), found))
        return open_found_key(call.key, found, access, result, disposition);
    std::vector<Name> names;
    if (status == ERROR_SUCCESS)
        status = split_key_path(sub_key, names);
    if (status == ERROR_SUCCESS)
        status = call.store->create_key(call.key.id(), names, call.key.allows(KEY_CREATE_SUB_KEY),
                                        found, created);
    if (status != ERROR_SUCCESS)
        return status;
    return open_found_key(call.key, found, access, result, disposition, created);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM access, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    RegistryCall call;
    LONG status = begin_call(key, call);
    KeyId found = 0;
    if (status == ERROR_SUCCESS &&
        call.store->remembered_key(call.key.id(), folded_key_path(sub_key), found))
        return open_found_key(call.key, found, access, result, nullptr);
    std::vector<Name> names;
    if (status == ERROR_SUCCESS)
        status = split_key_path(sub_key, names);
    if (status == ERROR_SUCCESS)
        status = call.store->find_key(call.key.id(), names, found);
    if (status != ERROR_SUCCESS)
        return status;
    return open_found_key(call.key, found, access, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
    if (is_predefined_root(key))
        return ERROR_SUCCESS;
    // Only a registry handle is closed here, never another kind of object.
    HANDLE handle = reinterpret_cast<HANDLE>(key);
    if (!platform::lookup_as<RegistryKey>(handle) || !platform::close_handle(handle))
        return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR sub_key) {
    RegistryCall call;
    LONG status = call.key.resolve(key);
    if (status != ERROR_SUCCESS)
        return status;
    if (!call.key.allows(KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    std::vector<Name> names;
    status = split_key_path(sub_key, names);
    if (status != ERROR_SUCCESS)
        return status;
    call.store = lease_store(call.key.db_path(), call.key.is_root(), status);
    if (status != ERROR_SUCCESS)
        return status;
    return call.store->delete_key(call.key.id(), names);
}

// A name buffer too small gives ERROR_MORE_DATA with the size it needs, terminator included; on
// success the size is the length copied, without it.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD,
                   LPWSTR class_name, LPDWORD class_size, FILETIME* last_write) {
    if (!name || !name_size)
        return ERROR_INVALID_PARAMETER;
    RegistryCall call;
    LONG status = begin_call(key, call);
    std::u16string text;
    if (status == ERROR_SUCCESS)
        status = call.store->subkey_at(call.key.id(), index, text);
    if (status != ERROR_SUCCESS)
        return status;
    if (text.size() >= *name_size) {
        *name_size = DWORD(text.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::copy(text.begin(), text.end(), name);
    name[text.size()] = u'\0';
    *name_size = DWORD(text.size());
    // Keys have no class and keep no write time.
    if (class_name && class_size && *class_size > 0)
        class_name[0] = u'\0';
    if (class_size)
        *class_size = 0;
    if (last_write)
        *last_write = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

// Every write is committed when its call returns; flushing also copies the changes into the main
// file and syncs it.
LONG RegFlushKey(HKEY key) {
    RegistryCall call;
    LONG status = begin_call(key, call);
    if (status == ERROR_SUCCESS)
        status = call.store->check_key(call.key.id());
    if (status == ERROR_SUCCESS)
        status = call.store->flush();
    return status;
}
