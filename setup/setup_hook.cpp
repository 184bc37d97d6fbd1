#include "setup/setup_hook.h"

#include "foundation/path.h"
#include "foundation/registry.h"

#include "platform/file.h"
#include "platform/message.h"
#include "platform/registry.h"

namespace setup {
namespace {

// The plug-ins stay in the product's fixed folder whatever folder the package went to.
constexpr const char16_t* kTodayLibrary = u"%program_files%/Zarni/Talkmesh/TalkmeshToday.dll";
constexpr const char16_t* kAssignLibrary = u"%program_files%/Zarni/Talkmesh/TalkmeshAssign.dll";
constexpr const char16_t* kAutorunShortcut = u"%startup%/Talkmesh auto.lnk";
constexpr WPARAM kTodayReload = 0xF2;

bool names_product(const std::u16string& command) {
    return command.find(u"Talkmesh") != std::u16string::npos;
}

void give_buttons_back() {
    for (const std::u16string& name : os::reg_subkeys(kButtonKeys)) {
        const std::u16string key = std::u16string(kButtonKeys) + u"\\" + name;
        std::u16string command;
        std::u16string reset;
        os::reg_read_string(key, u"", command);
        os::reg_read_string(key, u"ResetCmd", reset);
        if (names_product(reset)) {
            reset.clear();
            os::reg_write_string(key, u"ResetCmd", reset);
        }
        if (names_product(command))
            os::reg_write_string(key, u"", reset);
    }
}

} // namespace

void register_today_item(bool on) {
    if (on) {
        os::reg_write_string(kTodayItemKey, u"DLL", os::expand_path(kTodayLibrary));
        os::reg_write_dword(kTodayItemKey, u"Type", 4);
        os::reg_write_dword(kTodayItemKey, u"Selectability", 1);
        os::reg_write_dword(kTodayItemKey, u"Enabled", 1);
    } else {
        reg_delete_key(kTodayItemKey);
    }
    PostMessageW(HWND_BROADCAST, WM_WININICHANGE, kTodayReload, 0);
}

bool reg_delete_key(const std::u16string& key_path) {
    HKEY root = nullptr;
    const std::u16string subkey = os::reg_split_root(key_path, root);
    return root && RegDeleteKeyW(root, subkey.c_str()) == ERROR_SUCCESS;
}

} // namespace setup

int Install_Init(HWND, int, int, LPCWSTR, LPCWSTR) {
    setup::register_today_item(false);
    os::reg_write_string(setup::kContactsAddInKey, u"DLL", os::expand_path(setup::kAssignLibrary));
    os::reg_write_string(setup::kContactsAddInKey, u"Menu", u"Assign voice command");
    return 0;
}

int Install_Exit(HWND, LPCWSTR, int, int, int, int, int) {
    setup::register_today_item(true);
    return 0;
}

int Uninstall_Init(HWND, LPCWSTR) {
    setup::register_today_item(false);
    DeleteFileW(os::expand_path(setup::kAutorunShortcut).c_str());
    setup::reg_delete_key(setup::kContactsAddInKey);
    setup::give_buttons_back();
    return 0;
}

int Uninstall_Exit(HWND) {
    return 0;
}
