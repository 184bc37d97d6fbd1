#pragma once
// How programs tell the device about the programs they start, ask it for another process's
// handheld path, and read or turn the display's orientation (frame types 176-191).
//   program_started: pid u32 (0 when refused), error u32 (0 when started), program text16 (the
//                    handheld path of the program run, or of the file asked for when refused),
//                    command line text16, file text16 (what the caller asked to open)
//                    -> (nothing).
//   process_path: pid u32 -> known u8, path text16.
//   display_orientation: (nothing) -> degrees u32 (0, 90, 180 or 270).
//   display_rotate: degrees u32 -> error u32 (0 when the screen turned).
#include <cstdint>

namespace platform::program_wire {

inline constexpr std::uint16_t kProgramStarted = 176;
inline constexpr std::uint16_t kProcessPath = 177;
inline constexpr std::uint16_t kDisplayOrientation = 178;
inline constexpr std::uint16_t kDisplayRotate = 179;

// A handheld path is at most this long, as on the handheld.
inline constexpr std::uint32_t kMaxPath = 260;
// The longest command line a program is started with.
inline constexpr std::uint32_t kMaxCommandLine = 32767;

} // namespace platform::program_wire
