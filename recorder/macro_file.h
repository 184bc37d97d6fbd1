#pragma once
// A recorded macro and its file: the program in front when recording began, then the taps,
// releases and pauses. Little-endian, no magic number: L (u32, twice the target's characters),
// the target in UTF-16 (L bytes) and L zero bytes, N (u32), then N events: a u32 type and, for a
// pause (0), its milliseconds; for a stylus sample (1), x, y and flags.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stepcaster {

// The longest target text a macro keeps, in characters.
inline constexpr std::size_t kMaxTarget = 260;

// Bits of a stylus sample's flags.
inline constexpr std::uint32_t kSampleValid = 1;
inline constexpr std::uint32_t kSampleDown = 2;

// One step of a macro: a pause (`DelayEvent`) or a stylus sample (`StylusEvent`).
struct MacroEvent {
    enum Type : std::uint32_t { DelayEvent = 0, StylusEvent = 1 };
    Type type = DelayEvent;
    std::uint32_t milliseconds = 0; // a pause
    std::uint32_t x = 0, y = 0;     // a sample, in screen pixels
    std::uint32_t flags = 0;

    static MacroEvent delay(std::uint32_t ms) { return {DelayEvent, ms, 0, 0, 0}; }
    static MacroEvent stylus(std::uint32_t x, std::uint32_t y, std::uint32_t flags) {
        return {StylusEvent, 0, x, y, flags};
    }
    bool operator==(const MacroEvent&) const = default;
};

struct Macro {
    // "Today", a program's path, or empty when no window was in front.
    std::u16string target;
    std::vector<MacroEvent> events;
};

std::vector<std::uint8_t> encode_macro(const Macro& macro);

// None for a damaged file: a target length that is odd, over 520 bytes or runs past the end, an
// event count the rest cannot hold, an unknown event type, or a short event. `why` says which.
std::optional<Macro> decode_macro(const std::vector<std::uint8_t>& bytes,
                                  std::string* why = nullptr);

} // namespace stepcaster
