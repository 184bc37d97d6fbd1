// LoadLibraryW, GetProcAddressW, FreeLibrary and GetModuleHandleW.
#include "../files/beneath.h"
#include "module_table.h"

#include "platform/file.h"
#include "platform/kernel.h"
#include "platform/window_types.h"

#include <dlfcn.h>
#include <mutex>
#include <vector>

namespace platform::library {
namespace {

// A requested library name after split(): backslashes only, and any folder made absolute.
struct Name {
    std::u16string folder; // "" for a bare name, else a handheld folder ("\Windows")
    std::u16string file;   // with its extension
};

// "Sub/tool" becomes folder "\Sub" and file "tool.dll", so a relative folder is taken from the
// root. "my.lib" has a dot and keeps its extension.
Name split(std::u16string text) {
    for (char16_t& c : text)
        if (c == u'/')
            c = u'\\';
    Name name;
    const std::size_t slash = text.find_last_of(u'\\');
    if (slash == std::u16string::npos) {
        name.file = text;
    } else {
        name.folder = text.substr(0, slash);
        name.file = text.substr(slash + 1);
        if (name.folder.empty() || name.folder.front() != u'\\')
            name.folder.insert(name.folder.begin(), u'\\');
    }
    if (name.file.find(u'.') == std::u16string::npos)
        name.file += u".dll";
    return name;
}

bool is_windows_folder(const std::u16string& folder) {
    return folder.empty() || names_equal(folder, u"\\Windows");
}

// The folder part of this program's own path, or empty if it cannot be read or may have been cut:
// a return equal to the buffer size means truncation.
std::u16string program_folder() {
    WCHAR buffer[1024];
    DWORD n = GetModuleFileNameW(nullptr, buffer, 1024);
    if (n == 0 || n >= 1024)
        return std::u16string();
    std::u16string path(buffer, n);
    const std::size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// The handheld paths where a library of this name may be, in search order.
std::vector<std::u16string> candidates(const Name& name) {
    // A name with a folder is looked for there only; a bare name is tried next to the program
    // first, then in \Windows.
    if (!name.folder.empty())
        return {name.folder + u"\\" + name.file};
    return {program_folder() + u"\\" + name.file, u"\\Windows\\" + name.file};
}

// Where a name led: either `builtin` is set and `host_path` is empty, or `path` and `host_path`
// name an existing file.
struct Found {
    const BuiltinLibrary* builtin = nullptr;
    std::u16string path;
    std::string host_path;
};

std::optional<Found> locate(LPCWSTR text) {
    if (!text || !*text)
        return std::nullopt;
    const Name name = split(text);
    if (name.file.empty())
        return std::nullopt;
    // Built-in libraries win over files for bare names and \Windows. The path returned is the
    // library's registered name, so "phone" and "\Windows\PHONE.DLL" both lead to "phone.dll" and
    // share one module. With any other folder only files count.
    if (is_windows_folder(name.folder))
        if (const BuiltinLibrary* builtin = find_builtin(name.file))
            return Found{builtin, builtin_name(*builtin), std::string()};
    for (const std::u16string& path : candidates(name)) {
        std::optional<HostPath> host = map_path(path);
        struct stat st;
        // The first candidate that exists on the host ends the search.
        if (host && host->exists && stat_beneath(host->relative, st))
            return Found{nullptr, path, host->path};
    }
    return std::nullopt;
}

// A loaded library's file stays open, denying writers and deletion, until it is unloaded.
void hold_file(Module& module) {
    HANDLE file = CreateFileW(module.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    // Failing to open the file does not fail the load; the library is then simply not held.
    module.file = file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// Gives back what the module holds but leaves the module table alone; a caller whose module is
// listed removes it first. The fields are cleared, so a second call does nothing.
void release(Module& module) {
    if (module.file)
        CloseHandle(module.file);
    module.file = nullptr;
    if (module.shared_object)
        dlclose(module.shared_object);
    module.shared_object = nullptr;
}

// Ordinal 12 becomes "ordinal_12", in shared objects as well as built-in libraries. A name with a
// non-ASCII character gives an empty string, which GetProcAddressW() reports as not found.
std::string symbol_for(LPCWSTR name) {
    if (IS_INTRESOURCE(name))
        return "ordinal_" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    std::string symbol;
    for (const char16_t* p = name; *p; ++p) {
        if (*p >= 0x80)
            return std::string(); // export names are ASCII
        symbol.push_back(static_cast<char>(*p));
    }
    return symbol;
}

} // namespace
} // namespace platform::library

using namespace platform::library;

HMODULE LoadLibraryW(LPCWSTR name) {
    // Held through DllMain as well. The mutex is recursive, so a library may load others from its
    // DllMain on the same thread.
    std::lock_guard<std::recursive_mutex> guard(loader_mutex());
    std::optional<Found> found = locate(name);
    if (!found) {
        SetLastError(name && *name ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Already loaded: one more reference and the same handle, without another DllMain call. Each
    // successful load needs its own FreeLibrary().
    if (ModulePtr loaded = find_loaded(found->path, found->host_path)) {
        ++loaded->references;
        return loaded->handle;
    }
    auto module = std::make_shared<Module>();
    module->path = found->path;
    module->host_path = found->host_path;
    module->builtin = found->builtin;
    module->references = 1;
    if (!module->builtin) {
        // RTLD_NOW makes a missing symbol fail the load here rather than a later call; RTLD_LOCAL
        // keeps the library's symbols from resolving those of others.
        module->shared_object = dlopen(module->host_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module->shared_object) {
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        // DllMain is optional; without one the attach and detach calls are skipped.
        module->entry = reinterpret_cast<DLLMAIN>(dlsym(module->shared_object, "DllMain"));
        hold_file(*module);
    }
    // Listed before DllMain runs, so that code can already use its own handle, for example with
    // GetProcAddressW().
    HMODULE handle = add_module(module);
    if (!handle) {
        release(*module);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (module->entry &&
        !module->entry(reinterpret_cast<HINSTANCE>(handle), DLL_PROCESS_ATTACH, nullptr)) {
        // A refused attach undoes the load: the handle leaves the table first, then the file and
        // shared object are closed. No detach call is made.
        remove_module(handle);
        release(*module);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return handle;
}

HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
    // Only the data file flag is accepted, and the file argument must be null.
    if (file || (flags & ~DWORD(LOAD_LIBRARY_AS_DATAFILE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (flags == 0)
        return LoadLibraryW(name);
    std::lock_guard<std::recursive_mutex> guard(loader_mutex());
    std::optional<Found> found = locate(name);
    if (!found) {
        SetLastError(name && *name ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A data file load is served only where no new code would start: for a built-in library, or
    // for a file already loaded, which gains a reference. Other files are refused, since dlopen()
    // would run their initialisers.
    if (!found->builtin && !find_loaded(found->path, found->host_path)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return LoadLibraryW(name);
}

BOOL FreeLibrary(HMODULE module) {
    // The program itself is not counted, so freeing it succeeds and changes nothing.
    if (module == program_module())
        return TRUE;
    std::lock_guard<std::recursive_mutex> guard(loader_mutex());
    ModulePtr found = find_module(module);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--found->references > 0)
        return TRUE;
    // The detach call comes while the shared object is still mapped, because DllMain lives in it.
    // `found` keeps the Module alive after it leaves the table, so release() can still use it.
    if (found->entry)
        found->entry(reinterpret_cast<HINSTANCE>(module), DLL_PROCESS_DETACH, nullptr);
    remove_module(module);
    release(*found);
    return TRUE;
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string symbol = symbol_for(name);
    FARPROC function = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(loader_mutex());
        ModulePtr found = find_module(module);
        if (!found) {
            // The program's handle is valid but offers no exports here, so the error says the
            // function is missing, not the module.
            SetLastError(module == program_module() ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (!symbol.empty()) {
            if (found->builtin)
                function = builtin_export(*found->builtin, symbol);
            else
                function = reinterpret_cast<FARPROC>(dlsym(found->shared_object, symbol.c_str()));
        }
    }
    if (!function)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return function;
}

// Takes no reference, so the handle is good only while some earlier load keeps the library in. A
// library that exists but is not loaded counts as not found.
HMODULE GetModuleHandleW(LPCWSTR name) {
    if (!name)
        return program_module();
    std::lock_guard<std::recursive_mutex> guard(loader_mutex());
    std::optional<Found> found = locate(name);
    ModulePtr loaded = found ? find_loaded(found->path, found->host_path) : nullptr;
    if (!loaded) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return loaded->handle;
}
