#pragma once
// Objects named by handles: base | generation << SlotBits | slot + 1. A freed slot comes back
// under its next generation, so a stale handle never names the object that took its place. The
// table takes no lock: its owner's lock guards it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

template <class T, unsigned SlotBits, unsigned GenerationBits>
class HandleSlots {
public:
    static constexpr std::uintptr_t kSlotMask = (std::uintptr_t(1) << SlotBits) - 1;
    static constexpr std::uintptr_t kGenerationMask = (std::uintptr_t(1) << GenerationBits) - 1;

    // The handle that now names `object`, or 0 when every slot is taken.
    std::uintptr_t insert(std::shared_ptr<T> object, std::uintptr_t base = 0) {
        std::size_t index;
        if (!free_slots_.empty()) {
            index = free_slots_.back();
            free_slots_.pop_back();
        } else {
            if (slots_.size() >= kSlotMask)
                return 0;
            index = slots_.size();
            slots_.push_back(Slot{nullptr, first_generation_});
        }
        Slot& slot = slots_[index];
        slot.object = std::move(object);
        return base | (slot.generation << SlotBits) | (index + 1);
    }

    // The object `handle` names, or null. Bits above the generation are the caller's to check.
    const std::shared_ptr<T>* find(std::uintptr_t handle) const {
        const Slot* slot = slot_of(handle);
        return slot ? &slot->object : nullptr;
    }

    // Frees the slot `handle` names and hands back its object (null when it names none).
    std::shared_ptr<T> remove(std::uintptr_t handle) {
        Slot* slot = const_cast<Slot*>(slot_of(handle));
        if (!slot)
            return nullptr;
        std::shared_ptr<T> object = std::move(slot->object);
        slot->object.reset();
        slot->generation = slot->generation % kGenerationMask + 1;
        free_slots_.push_back(static_cast<std::size_t>(slot - slots_.data()));
        return object;
    }

    // Slots made from now on start at this generation, brought into range.
    void set_first_generation(std::uintptr_t generation) {
        first_generation_ = generation % kGenerationMask + 1;
    }

    // Calls `f` with every object held, in slot order.
    template <class F>
    void for_each(F&& f) const {
        for (const Slot& slot : slots_)
            if (slot.object)
                f(slot.object);
    }

private:
    struct Slot {
        std::shared_ptr<T> object;
        std::uintptr_t generation;
    };

    const Slot* slot_of(std::uintptr_t handle) const {
        const std::size_t index = handle & kSlotMask;
        if (index == 0 || index > slots_.size())
            return nullptr;
        const Slot& slot = slots_[index - 1];
        if (!slot.object || slot.generation != ((handle >> SlotBits) & kGenerationMask))
            return nullptr;
        return &slot;
    }

    std::vector<Slot> slots_;
    std::vector<std::size_t> free_slots_;
    std::uintptr_t first_generation_ = 1;
};

} // namespace platform
