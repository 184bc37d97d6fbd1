#pragma once
// The Contacts menu extension "TalkmeshAssign.dll": its menu item "Assign voice command" starts
// the launcher with "contact " and the first selected contact's object id, so that the main
// program opens its commands page on that contact.
#include "platform/pim_extension.h"

namespace assign {

// Where the package installer notes the product's folder.
inline constexpr const char16_t* kInstallKey =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\APPS\\Zarni Talkmesh";

} // namespace assign

extern "C" __attribute__((visibility("default"))) void
CePimCommand(HWND window, int item_type, UINT item_count, HANDLE* items, void* reserved);
