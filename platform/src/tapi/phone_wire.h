#pragma once
// How programs talk to the device's phone line on their connection (frame types 64-95).
//   line_initialize: (nothing) -> result i32 (0 or a LINEERR_), line count u32.
//   line_open: device id u32, privileges u32, media modes u32 -> result i32, line handle u32.
//   line_close: line handle u32 -> result i32.
//   phone_make_call: number text16 -> result i32 (0: the call is placed).
// The device sends line_event of its own accord to the program that opened the line:
//   line handle u32, message u32, call u32 (0 for line messages), param1..3 u32, then the call's
//   information: origin u32, caller-id flags u32, caller number text16, call states u32.
#include <cstdint>

namespace platform::tapi::phone_wire {

inline constexpr std::uint16_t kLineInitialize = 64;
inline constexpr std::uint16_t kLineOpen = 65;
inline constexpr std::uint16_t kLineClose = 66;
inline constexpr std::uint16_t kPhoneMakeCall = 67;
inline constexpr std::uint16_t kLineEvent = 80;

// Longest caller or dialled number carried, in UTF-16 code units.
inline constexpr std::uint32_t kMaxNumber = 256;

// The version range the device's line speaks.
inline constexpr std::uint32_t kLowestVersion = 0x00010004;
inline constexpr std::uint32_t kHighestVersion = 0x00020002;

} // namespace platform::tapi::phone_wire
