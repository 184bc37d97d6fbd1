#pragma once
// The processor class the drawing routines adapt to: 2 Intel XScale, 1 Intel StrongARM, 0 any
// other core or one whose id cannot be read.
#include <cstdint>

namespace ui {

inline constexpr int kProcessorOther = 0;
inline constexpr int kProcessorStrongArm = 1;
inline constexpr int kProcessorXScale = 2;

// The class of a processor main id register value.
int processor_class_for_id(std::uint32_t main_id);

// Probed on the first call and kept. Reading the id needs the privileged mode, which the probe
// asks for through SetKMode and gives back afterwards; without SetKMode there is no probe and the
// class is 0. This machine offers no readable id register, so the probe gives 0 as well.
int processor_class();

} // namespace ui
