#pragma once
// The Contacts program's menu extensions. An add-in is a library named under
// "HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\PimApps\PimExtensions\Contacts\AddIns\<name>" by its
// values "DLL" (the library's path) and "Menu" (its item's text in the program's menu). Choosing
// the item loads the library and calls its export "CePimCommand" with the selected contacts:
// each item handle carries a contact's 32-bit object id.
#include "platform/types.h"

#define PIM_ITEM_CONTACT 1

using PFN_CE_PIM_COMMAND = void (*)(HWND window, int item_type, UINT item_count, HANDLE* items,
                                    void* reserved);

// The add-ins' key under HKEY_LOCAL_MACHINE.
inline constexpr const char16_t* kPimContactsAddIns =
    u"SOFTWARE\\Microsoft\\PimApps\\PimExtensions\\Contacts\\AddIns";
