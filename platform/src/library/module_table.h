#pragma once
// The loaded libraries of the process. Module handles are their own table: below 2^31, with a
// generation, so a freed module's handle fails cleanly. The program itself has a fixed handle.
#include "builtin_libraries.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::library {

struct Module {
    HMODULE handle = nullptr;
    std::u16string path;                     // handheld path, or the system library's name
    std::string host_path;                   // empty for a system library
    const BuiltinLibrary* builtin = nullptr; // a system library
    void* shared_object = nullptr;           // a library from the device root
    DLLMAIN entry = nullptr;
    HANDLE file = nullptr; // held open while loaded, so the file is in use as on the handheld
    int references = 0;
};
using ModulePtr = std::shared_ptr<Module>;

// The handle GetModuleHandleW(nullptr) gives for the program.
HMODULE program_module();

// All of these hold the loader lock (recursive, so an entry point may load libraries).
std::recursive_mutex& loader_mutex();
ModulePtr find_module(HMODULE handle);
// The loaded module with this identity (host path, or system library name), if any.
ModulePtr find_loaded(const std::u16string& path, const std::string& host_path);
HMODULE add_module(ModulePtr module);
void remove_module(HMODULE handle);

// The handheld path of a module (the program's own for the program's handle).
std::optional<std::u16string> module_file_name(HMODULE handle);

} // namespace platform::library
