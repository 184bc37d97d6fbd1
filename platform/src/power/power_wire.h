#pragma once
// How programs reach the device's power and display (frame types 160-175).
//   power_status: (nothing) -> AC line u8 (0, 1, 255), battery percent u8 (0-100, 255 unknown),
//                              battery flag u8, charging u8.
//   display_escape: escape u32, argument u32 (the power state to set for SETPOWERMANAGEMENT,
//                   the escape asked about for QUERYESCSUPPORT, else 0) -> result i32 (> 0 done
//                   or supported, 0 unsupported, < 0 refused), power state u32.
//   idle_reset: (nothing), posted: the device sends no reply.
#include <cstdint>

namespace platform::power_wire {

inline constexpr std::uint16_t kPowerStatus = 160;
inline constexpr std::uint16_t kDisplayEscape = 161;
inline constexpr std::uint16_t kIdleReset = 162;

} // namespace platform::power_wire
