/*
 * Keeps the loaded libraries in a handle table and finds them by handle or by identity. add_module
 * gives a module its slot and writes the handle back into it; find_module and find_loaded hand out
 * shared pointers, which outlive a later remove_module. module_file_name takes the loader lock
 * itself, while the other lookups and changes leave that to their caller.
 */
#include "module_table.h"

#include "../kernel/handle_slots.h"

#include "platform/kernel.h"

#include <mutex>

namespace platform::library {
namespace {

// Below every table handle (their generation starts at 1).
const std::uintptr_t kProgramModule = 0x1000;

using Table = HandleSlots<Module, 16, 15>; // handles stay below 2^31

Table& table() {
    static Table* t = new Table;
    return *t;
}

// The table's value of a module handle, or 0 for one that cannot be.
std::uintptr_t table_value(HMODULE handle) {
    // A wider value becomes 0 instead of being cut down, so it cannot alias a live handle.
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    return value < (std::uintptr_t(1) << 31) ? value : 0;
}

} // namespace

HMODULE program_module() {
    return reinterpret_cast<HMODULE>(kProgramModule);
}

std::recursive_mutex& loader_mutex() {
    static auto* m = new std::recursive_mutex;
    return *m;
}

ModulePtr find_module(HMODULE handle) {
    const ModulePtr* module = table().find(table_value(handle));
    return module ? *module : nullptr;
}

// A host path, when given, decides alone and `path` is ignored; without one only system libraries
// are compared, by name.
ModulePtr find_loaded(const std::u16string& path, const std::string& host_path) {
    ModulePtr found;
    table().for_each([&](const ModulePtr& module) {
        if (!found && (!host_path.empty() ? module->host_path == host_path
                                          : (module->builtin && module->path == path)))
            found = module;
    });
    return found;
}

HMODULE add_module(ModulePtr module) {
    // Taken before the move empties the pointer; it stays valid because the table then owns the
    // module.
    Module& held = *module;
    std::uintptr_t value = table().insert(std::move(module));
    if (value == 0)
        return nullptr;
    held.handle = reinterpret_cast<HMODULE>(value);
    return held.handle;
}

void remove_module(HMODULE handle) {
    table().remove(table_value(handle));
}

std::optional<std::u16string> module_file_name(HMODULE handle) {
    if (handle == program_module()) {
        WCHAR buffer[1024];
        // A result of 1024 means the name was cut off, so it fails just as 0 does.
        DWORD n = GetModuleFileNameW(nullptr, buffer, 1024);
        if (n == 0 || n >= 1024)
            return std::nullopt;
        return std::u16string(buffer, n);
    }
    std::lock_guard<std::recursive_mutex> guard(loader_mutex());
    ModulePtr module = find_module(handle);
    if (!module)
        return std::nullopt;
    return module->builtin ? u"\\Windows\\" + module->path : module->path;
}

} // namespace platform::library
