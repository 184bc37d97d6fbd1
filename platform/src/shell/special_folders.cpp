// Special folders of the handheld, as folders of the device root.
#include "platform/shell.h"

#include <cstring>
#include <string>

// The list handed to callers holds just the folder's number; the path is looked up when it is
// asked for.
struct ITEMIDLIST {
    int csidl;
};

namespace {

// The single table behind all three calls. The texts are literals, so the pointers stay valid and
// are not freed; an unlisted number gives null.
const char16_t* folder_of(int csidl) {
    switch (csidl) {
    case CSIDL_PROGRAMS:
        return u"\\Windows\\Start Menu\\Programs";
    case CSIDL_PERSONAL:
        return u"\\My Documents";
    case CSIDL_FAVORITES:
        return u"\\Windows\\Favorites";
    case CSIDL_STARTUP:
        return u"\\Windows\\StartUp";
    case CSIDL_STARTMENU:
        return u"\\Windows\\Start Menu";
    case CSIDL_DESKTOPDIRECTORY:
        return u"\\Windows\\Desktop";
    case CSIDL_FONTS:
        return u"\\Windows\\Fonts";
    case CSIDL_WINDOWS:
        return u"\\Windows";
    case CSIDL_PROGRAM_FILES:
        return u"\\Program Files";
    default:
        return nullptr;
    }
}

} // namespace

// The number is checked before anything is allocated, so a list made here has a path. On success
// the caller owns it and frees it with CoTaskMemFree; on failure `*list` is null.
HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* list) {
    if (!list)
        return E_INVALIDARG;
    *list = nullptr;
    if (!folder_of(csidl))
        return E_INVALIDARG;
    auto* item = static_cast<ITEMIDLIST*>(CoTaskMemAlloc(sizeof(ITEMIDLIST)));
    if (!item)
        return E_OUTOFMEMORY;
    item->csidl = csidl;
    *list = item;
    return S_OK;
}

// `path` must have room for the folder and its terminator; the longest one here, the Programs
// folder, takes 28 + 1 units.
BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPWSTR path) {
    if (!list || !path)
        return FALSE;
    const char16_t* folder = folder_of(list->csidl);
    if (!folder)
        return FALSE;
    std::u16string text = folder;
    text.copy(path, text.size());
    // copy() writes no terminator.
    path[text.size()] = 0;
    return TRUE;
}

// The list lives on the stack, so there is nothing to free. The window and the last argument have
// no effect.
BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int csidl, BOOL) {
    ITEMIDLIST item{csidl};
    return SHGetPathFromIDList(&item, path);
}
