#include "handle_table.h"

#include "platform/errors.h"

#include <vector>

namespace platform {
namespace {

constexpr std::uintptr_t kSlotBits = 20;
constexpr std::uintptr_t kSlotMask = (std::uintptr_t(1) << kSlotBits) - 1;
constexpr std::uintptr_t kGenerationMask = (std::uintptr_t(1) << (31 - kSlotBits)) - 1;

struct Slot {
    std::shared_ptr<KernelObject> object;
    std::uintptr_t generation = 1;
};

struct Table {
    std::mutex lock;
    std::vector<Slot> slots;
    std::vector<std::size_t> free_slots;
};

Table& table() {
    static Table* t = new Table; // outlives every static destructor that might close a handle
    return *t;
}

} // namespace

HANDLE insert_handle(std::shared_ptr<KernelObject> object) {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    std::size_t index;
    if (!t.free_slots.empty()) {
        index = t.free_slots.back();
        t.free_slots.pop_back();
    } else {
        if (t.slots.size() >= kSlotMask) {
            SetLastError(ERROR_TOO_MANY_OPEN_FILES);
            return nullptr;
        }
        index = t.slots.size();
        t.slots.emplace_back();
    }
    Slot& slot = t.slots[index];
    slot.object = std::move(object);
    std::uintptr_t value = (slot.generation << kSlotBits) | (index + 1);
    return reinterpret_cast<HANDLE>(value);
}

static Slot* find_slot(Table& t, HANDLE handle) {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value == 0 || value >= (std::uintptr_t(1) << 31))
        return nullptr;
    std::size_t index = (value & kSlotMask) - 1;
    std::uintptr_t generation = value >> kSlotBits;
    if (index >= t.slots.size())
        return nullptr;
    Slot& slot = t.slots[index];
    if (!slot.object || slot.generation != generation)
        return nullptr;
    return &slot;
}

std::shared_ptr<KernelObject> lookup_handle(HANDLE handle) {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    Slot* slot = find_slot(t, handle);
    return slot ? slot->object : nullptr;
}

bool close_handle(HANDLE handle) {
    std::shared_ptr<KernelObject> released;
    {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        Slot* slot = find_slot(t, handle);
        if (!slot)
            return false;
        released = std::move(slot->object);
        slot->object.reset();
        slot->generation = (slot->generation % kGenerationMask) + 1;
        t.free_slots.push_back(static_cast<std::size_t>(slot - t.slots.data()));
    }
    // The object may end here, outside the table's lock.
    return true;
}

std::mutex& wait_mutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::condition_variable& wait_condition() {
    static std::condition_variable* c = new std::condition_variable;
    return *c;
}

void notify_waiters_locked() {
    wait_condition().notify_all();
}

void notify_waiters() {
    std::lock_guard<std::mutex> guard(wait_mutex());
    wait_condition().notify_all();
}

} // namespace platform
