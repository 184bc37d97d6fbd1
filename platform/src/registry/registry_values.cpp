// The value calls: set, query, delete, enumerate.
#include "registry_call.h"

#include <algorithm>

using namespace platform::registry;

// The handle, its access right and the arguments are settled before a store is leased, so a
// refused call never opens the database. The same order holds in RegDeleteValueW. The size limit
// is inclusive: exactly 1,048,576 bytes pass, one more is ERROR_INVALID_PARAMETER. Null data is
// accepted when the size is 0.
LONG RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    RegistryCall call;
    LONG status = call.key.resolve(key);
    if (status != ERROR_SUCCESS)
        return status;
    if (!call.key.allows(KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    if (size > kMaxValueSize || (!data && size > 0))
        return ERROR_INVALID_PARAMETER;
    Name name;
    status = parse_value_name(value_name, name);
    if (status != ERROR_SUCCESS)
        return status;
    // The second argument asks for the file check on root handles; for other keys a cached
    // connection that is not broken is reused without looking at its file.
    call.store = lease_store(call.key.db_path(), call.key.is_root(), status);
    if (status != ERROR_SUCCESS)
        return status;
    return call.store->write_value(call.key.id(), name, type, data, size);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD, LPDWORD type, BYTE* data,
                      LPDWORD size) {
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    RegistryCall call;
    LONG status = begin_call(key, call);
    Name name;
    if (status == ERROR_SUCCESS)
        status = parse_value_name(value_name, name);
    ValueRead read;
    read.buffer = data;
    // Without a buffer the capacity is 0 and the call is a size query: it still succeeds and
    // reports type and size. *size is read here and overwritten with the stored size below.
    read.capacity = data ? *size : 0;
    if (status == ERROR_SUCCESS)
        status = call.store->read_value(call.key.id(), name, read);
    if (status != ERROR_SUCCESS)
        return status;
    // The type and the size needed are reported even when the data does not fit.
    if (type)
        *type = read.type;
    if (size)
        *size = read.size;
    return data && !read.copied ? ERROR_MORE_DATA : ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY key, LPCWSTR value_name) {
    RegistryCall call;
    LONG status = call.key.resolve(key);
    if (status != ERROR_SUCCESS)
        return status;
    if (!call.key.allows(KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    Name name;
    status = parse_value_name(value_name, name);
    if (status != ERROR_SUCCESS)
        return status;
    call.store = lease_store(call.key.db_path(), call.key.is_root(), status);
    if (status != ERROR_SUCCESS)
        return status;
    return call.store->delete_value(call.key.id(), name);
}

// Sizes as for RegEnumKeyExW; data that does not fit gives ERROR_MORE_DATA with its size.
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD, LPDWORD type,
                   BYTE* data, LPDWORD data_size) {
    if (!name || !name_size || (data && !data_size))
        return ERROR_INVALID_PARAMETER;
    RegistryCall call;
    LONG status = begin_call(key, call);
    std::u16string text;
    ValueRead read;
    read.buffer = data;
    read.capacity = data ? *data_size : 0;
    if (status == ERROR_SUCCESS)
        status = call.store->value_at(call.key.id(), index, text, read);
    if (status != ERROR_SUCCESS)
        return status;
    if (type)
        *type = read.type;
    if (data_size)
        *data_size = read.size;
    // The terminator needs room too: a three-letter name needs *name_size of at least 4. Given 3,
    // the caller gets 4 back with ERROR_MORE_DATA; on success it gets 3, the length without the
    // terminator. Type and data size are already filled in either way.
    if (text.size() >= *name_size) {
        *name_size = DWORD(text.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::copy(text.begin(), text.end(), name);
    name[text.size()] = u'\0';
    *name_size = DWORD(text.size());
    return data && !read.copied ? ERROR_MORE_DATA : ERROR_SUCCESS;
}
