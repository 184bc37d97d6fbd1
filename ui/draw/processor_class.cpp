/*
 * Sorts the processor into a class by its main id. The probe enters kernel mode, attempts the
 * read, restores the previous mode and only then interprets the result, which processor_class
 * keeps.
 */
#include "ui/draw/processor_class.h"

#include "ui/draw/device_functions.h"

#include <optional>

namespace ui {
namespace {

// The main id register of coprocessor 15; not readable from portable code.
std::optional<std::uint32_t> read_main_id() {
    return std::nullopt;
}

int probe() {
    SetKModeFunction set_kmode = DeviceFunctions::instance().set_kmode;
    if (!set_kmode)
        return kProcessorOther;
    BOOL previous = set_kmode(TRUE);
    std::optional<std::uint32_t> id = read_main_id();
    set_kmode(previous);
    return id ? processor_class_for_id(*id) : kProcessorOther;
}

} // namespace

int processor_class_for_id(std::uint32_t main_id) {
    // Compares the top 20 bits, so the low 12 may vary; the next test compares only the top 16.
    if ((main_id >> 12) == 0x69052)
        return kProcessorXScale;
    if ((main_id >> 16) == 0x6901)
        return kProcessorStrongArm;
    return kProcessorOther;
}

int processor_class() {
    static const int value = probe();
    return value;
}

} // namespace ui
