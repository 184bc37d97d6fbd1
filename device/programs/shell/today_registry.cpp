/*
 * Wraps the registry calls the Today screen needs: typed reads from an open key, and one-shot
 * reads and writes of the device's state record. Each state function opens the key, does one thing
 * and closes it, so no handle is kept between calls. Failures are not reported by the writers;
 * readers fall back to an empty text, the given number or false.
 */
#include "device/programs/shell/today_registry.h"

#include "device/server/shell_messages.h"

namespace shell::today {

// The caller closes the key. Without `create` it can only be read, so writers must pass true.
HKEY open_machine_key(const char16_t* path, bool create) {
    HKEY key = nullptr;
    LONG error = create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &key, nullptr)
                        : RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key);
    return error == ERROR_SUCCESS ? key : nullptr;
}

bool read_dword(HKEY key, const char16_t* name, DWORD& out) {
    // Read aside: a damaged value of fewer bytes leaves `out` as it was, not half written.
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return false;
    out = value;
    return true;
}

// Asks for the size first, then for the data. `out` changes only on success, and a type other than
// REG_SZ is refused.
bool read_text(HKEY key, const char16_t* name, std::u16string& out) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // Sizes are in bytes, characters take two, and the extra one leaves room for an odd count.
    // "Ab" stored with its terminator is 6 bytes: the buffer gets 4 characters, is cut to 3, and
    // loses the terminator to end at 2.
    std::u16string text(size / 2 + 1, u'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    text.resize(size / 2);
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    out = text;
    return true;
}

std::u16string state_text(const char16_t* name) {
    std::u16string text;
    if (HKEY key = open_machine_key(device::kTodayStateKey, false)) {
        read_text(key, name, text);
        RegCloseKey(key);
    }
    return text;
}

DWORD state_dword(const char16_t* name, DWORD fallback) {
    if (HKEY key = open_machine_key(device::kTodayStateKey, false)) {
        // `fallback` is this function's own copy, overwritten only by a good value.
        read_dword(key, name, fallback);
        RegCloseKey(key);
    }
    return fallback;
}

// True for a value of whatever type, even one the typed readers would refuse.
bool has_state(const char16_t* name) {
    bool found = false;
    if (HKEY key = open_machine_key(device::kTodayStateKey, false)) {
        DWORD type = 0, size = 0;
        found = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    return found;
}

void write_state(const char16_t* name, const std::u16string& text) {
    if (HKEY key = open_machine_key(device::kTodayStateKey, true)) {
        // The size counts the terminator: "Ab" is written as 6 bytes.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       DWORD((text.size() + 1) * 2));
        RegCloseKey(key);
    }
}

void delete_state(const char16_t* name) {
    // Opened with `create` for the write access, which also makes the key if it was missing.
    if (HKEY key = open_machine_key(device::kTodayStateKey, true)) {
        RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
}

} // namespace shell::today
