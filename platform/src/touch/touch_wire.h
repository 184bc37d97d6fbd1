#pragma once
// How programs reach the device's touch panel (frame types 224-229).
//   touch_hook: (nothing) -> error u32. The asking program holds the hook from now on.
//   touch_calibration (posted): count u32, then count × (screen x, screen y, raw x, raw y) as
//     u32 each (two's complement); what `devicectl touch status` shows.
//   touch_sample (device to holder): flags u32, raw x u32, raw y u32.
//   touch_done (posted): the holder's callback has taken one sample and injected what it made.
//   mouse_input (posted): flags u32, dx u32, dy u32.
#include <cstdint>

namespace platform::touch_wire {

inline constexpr std::uint16_t kTouchHook = 224;
inline constexpr std::uint16_t kTouchCalibration = 225;
inline constexpr std::uint16_t kTouchSample = 226;
inline constexpr std::uint16_t kTouchDone = 227;
inline constexpr std::uint16_t kMouseInput = 228;

inline constexpr std::uint32_t kMaxCalibrationPoints = 16;

} // namespace platform::touch_wire
