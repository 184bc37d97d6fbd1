/*
 * Turns button presses, held keys and the start of the shell into items to open. An application
 * button's command comes from the registry, while a hold key has a fixed shortcut path in a table;
 * both end in the opening functions of shell_open.h.
 */
#include "device/programs/shell/hardware_keys.h"

#include "device/programs/shell/shell_open.h"
#include "device/server/shell_messages.h"

#include "platform/file.h"
#include "platform/keys.h"
#include "platform/registry.h"

#include <string>

namespace shell {
namespace {

struct HoldKey {
    UINT key;
    const char16_t* shortcut;
};

constexpr HoldKey kHoldKeys[] = {
    {VK_THOME, u"\\Windows\\Long_HOME.lnk"},
    {VK_TCAMERA, u"\\Windows\\Long_CAMERA.lnk"},
    {VK_TCOMMMANAGER, u"\\Windows\\Long_POC.lnk"},
    {VK_TVOLUMEUP, u"\\Windows\\Long_VolUp.lnk"},
};

// Builds the subkey from the low byte of the key code, high digit first: 0xC1 gives "\40C1" after
// the buttons key.
std::u16string button_subkey(UINT key) {
    constexpr char16_t kHex[] = u"0123456789ABCDEF";
    return std::u16string(device::kButtonsKey) + u"\\40" + kHex[(key >> 4) & 0xF] + kHex[key & 0xF];
}

std::u16string read_default(const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    WCHAR value[1024] = {};
    // One character is held back from the size, 2046 of 2048 bytes, so the zeroed last one ends
    // the string even when the stored value has no terminator.
    DWORD size = sizeof value - sizeof(WCHAR);
    DWORD type = 0;
    const LONG error =
        RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS || type != REG_SZ)
        return {};
    return std::u16string(value);
}

} // namespace

void press_button(UINT virtual_key) {
    open_command_line(read_default(button_subkey(virtual_key)));
}

bool is_hold_key(UINT virtual_key) {
    for (const HoldKey& h : kHoldKeys)
        if (h.key == virtual_key)
            return true;
    return false;
}

void hold_key(UINT virtual_key) {
    // The file is looked for first because open_item shows a message when it fails, and a key
    // without a shortcut should stay silent.
    for (const HoldKey& h : kHoldKeys)
        if (h.key == virtual_key && GetFileAttributesW(h.shortcut) != INVALID_FILE_ATTRIBUTES)
            open_item(h.shortcut, u"");
}

void open_startup_folder() {
    for (const Shortcut& s : shortcuts_in({u"\\Windows\\StartUp"}))
        open_item(s.path, u"");
}

} // namespace shell
