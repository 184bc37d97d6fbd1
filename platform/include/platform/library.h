#pragma once
// Loading libraries at run time.
//
// The handheld's system libraries ("coredll.dll", "aygshell.dll", "phone.dll", "cellcore.dll",
// "touch.dll", "tapres.dll") are built into the platform: loading them always works, and an entry
// point the platform does not offer is simply absent (GetProcAddressW returns null), so the
// caller's fallback runs. Any other library is a file in the device root under its handheld name (a
// shared object built for this machine); loading it calls its entry point. While it is loaded its
// file is in use, as on the handheld: deleting or replacing it fails until it is freed.
//
// Conventions of a library built for the handheld here:
// - exports are extern "C" functions with default visibility, under their handheld names;
// - an export by ordinal N is also exported under the name "ordinal_N"
//   (GetProcAddressW(module, MAKEINTRESOURCEW(240)) looks up "ordinal_240");
// - the optional entry point is the export "DllMain" (DLLMAIN below): called with
//   DLL_PROCESS_ATTACH when the library is first loaded (FALSE refuses the load) and with
//   DLL_PROCESS_DETACH when its last reference is freed.
#include "platform/types.h"

using FARPROC = LONG_PTR (*)();
using DLLMAIN = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_DLL_INIT_FAILED 1114L

// `name` is a handheld path ("\Program Files\x\y.dll") or a bare name ("phone.dll"; ".dll" is
// added when the name has no extension). A bare name is looked for among the system libraries,
// then in the program's folder, then in "\Windows"; "\Windows\touch.dll" names a system library
// too. Loading a library again returns the same module and counts a reference.
PLATFORM_API HMODULE LoadLibraryW(LPCWSTR name);
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
// With no flags, LoadLibraryW. LOAD_LIBRARY_AS_DATAFILE loads a library only for its resources:
// a system library, or a library this process has loaded already (a library file is never
// started for its resources: ERROR_NOT_SUPPORTED). `file` must be null.
PLATFORM_API HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags);
// Drops one reference; the last one unloads the library.
PLATFORM_API BOOL FreeLibrary(HMODULE module);
// `name` is an export's name or an ordinal (a value below 0x10000). Null when absent
// (ERROR_PROC_NOT_FOUND).
PLATFORM_API FARPROC GetProcAddressW(HMODULE module, LPCWSTR name);
// The module of a loaded library, without a new reference; null: the program itself.
PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR name);
