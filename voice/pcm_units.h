#pragma once
// Conversions between seconds and bytes of PCM that never overflow: out-of-range results are
// clamped to 0 .. INT_MAX rounded down to whole frames.
#include "voice/pcm_format.h"

namespace voice {

// (integer)(sample rate x seconds) x block align.
int seconds_to_bytes(const PcmFormat& format, double seconds);

} // namespace voice
