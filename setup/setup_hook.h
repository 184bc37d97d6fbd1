#pragma once
// The installer hook "SETUP.dll": registers the Today item and the Contacts menu extension at
// installation and takes them back, with the autorun shortcut and the hardware buttons the main
// program took over, at removal, and the main program's
// running marker. Every failure is ignored; each hook returns 0 ("continue").
#include "platform/types.h"

#include <string>

namespace setup {

inline constexpr const char16_t* kTodayItemKey =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Today\\Items\\Talkmesh";
inline constexpr const char16_t* kContactsAddInKey =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PimApps\\PimExtensions\\Contacts\\AddIns\\"
    u"ZarniTalkmesh";
inline constexpr const char16_t* kButtonKeys =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shell\\Keys";
// The commands the Smartphone's hold keys ran before the main program took them, by the name of
// the key's shortcut ("Long_HOME").
inline constexpr const char16_t* kSavedHoldKeys =
    u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh\\HoldKeys";

void register_today_item(bool on);
bool reg_delete_key(const std::u16string& key_path);

} // namespace setup

extern "C" {
__attribute__((visibility("default"))) int Install_Init(HWND, int, int, LPCWSTR, LPCWSTR);
__attribute__((visibility("default"))) int Install_Exit(HWND, LPCWSTR, int, int, int, int, int);
__attribute__((visibility("default"))) int Uninstall_Init(HWND, LPCWSTR);
__attribute__((visibility("default"))) int Uninstall_Exit(HWND);
}
