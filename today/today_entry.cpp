// The library's exports: the entry point and the item entry under ordinal 240.
#include "platform/library.h"
#include "today/today_item.h"

extern "C" {

__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH)
        today::delete_today_item();
    return TRUE;
}

__attribute__((visibility("default"))) HWND ordinal_240(TODAYLISTITEM* item, HWND parent) {
    return today::initialize_custom_item(item, parent);
}

} // extern "C"
