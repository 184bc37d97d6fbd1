#pragma once
// The registry: one database in the device root shared by every process. Key and value names
// compare case-insensitively; values are typed.
#include "platform/kernel.h"

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u)))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_ALL_ACCESS 0x000F003Fu

#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

using REGSAM = DWORD;
using PHKEY = HKEY*;

// Every call returns ERROR_SUCCESS or an error code (it does not set the last error).
PLATFORM_API LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR class_name,
                                  DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES attributes,
                                  PHKEY result, LPDWORD disposition);
PLATFORM_API LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM access,
                                PHKEY result);
PLATFORM_API LONG RegCloseKey(HKEY key);
PLATFORM_API LONG RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type,
                                 const BYTE* data, DWORD size);
// With a null data pointer only the type and size are reported; a buffer too small gives
// ERROR_MORE_DATA with the size needed.
PLATFORM_API LONG RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type,
                                   BYTE* data, LPDWORD size);
PLATFORM_API LONG RegDeleteValueW(HKEY key, LPCWSTR value_name);
// Deletes the key and everything below it.
PLATFORM_API LONG RegDeleteKeyW(HKEY key, LPCWSTR sub_key);
PLATFORM_API LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size,
                                LPDWORD reserved, LPWSTR class_name, LPDWORD class_size,
                                FILETIME* last_write);
PLATFORM_API LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size,
                                LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD data_size);
PLATFORM_API LONG RegFlushKey(HKEY key);
