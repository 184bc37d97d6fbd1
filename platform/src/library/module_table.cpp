#include "module_table.h"

#include "platform/kernel.h"

#include <mutex>
#include <vector>

namespace platform::library {
namespace {

constexpr std::uintptr_t kSlotBits = 16;
constexpr std::uintptr_t kSlotMask = (std::uintptr_t(1) << kSlotBits) - 1;
constexpr std::uintptr_t kGenerationLimit = std::uintptr_t(1) << (31 - kSlotBits);
// Below every table handle (their generation starts at 1).
const std::uintptr_t kProgramModule = 0x1000;

struct Slot {
    ModulePtr module;
    std::uintptr_t generation = 1;
};

struct Table {
    std::vector<Slot> slots;
    std::vector<std::size_t> free_slots;
};

Table& table() {
    static Table* t = new Table;
    return *t;
}

Slot* find_slot(HMODULE handle) {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value >= (std::uintptr_t(1) << 31) || (value & kSlotMask) == 0)
        return nullptr;
    std::size_t index = (value & kSlotMask) - 1;
    Table& t = table();
    if (index >= t.slots.size())
        return nullptr;
    Slot& slot = t.slots[index];
    if (!slot.module || slot.generation != (value >> kSlotBits))
        return nullptr;
    return &slot;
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
    Slot* slot = find_slot(handle);
    return slot ? slot->module : nullptr;
}

ModulePtr find_loaded(const std::u16string& path, const std::string& host_path) {
    for (const Slot& slot : table().slots) {
        if (!slot.module)
            continue;
        if (!host_path.empty() ? slot.module->host_path == host_path
                               : (slot.module->builtin && slot.module->path == path))
            return slot.module;
    }
    return nullptr;
}

HMODULE add_module(ModulePtr module) {
    Table& t = table();
    std::size_t index;
    if (!t.free_slots.empty()) {
        index = t.free_slots.back();
        t.free_slots.pop_back();
    } else {
        if (t.slots.size() >= kSlotMask)
            return nullptr;
        index = t.slots.size();
        t.slots.emplace_back();
    }
    Slot& slot = t.slots[index];
    auto handle = reinterpret_cast<HMODULE>((slot.generation << kSlotBits) | (index + 1));
    module->handle = handle;
    slot.module = std::move(module);
    return handle;
}

void remove_module(HMODULE handle) {
    Slot* slot = find_slot(handle);
    if (!slot)
        return;
    Table& t = table();
    slot->module.reset();
    slot->generation = slot->generation % (kGenerationLimit - 1) + 1;
    t.free_slots.push_back(static_cast<std::size_t>(slot - t.slots.data()));
}

std::optional<std::u16string> module_file_name(HMODULE handle) {
    if (handle == program_module()) {
        WCHAR buffer[1024];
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
