/*
 * Turns a duration into a byte count that is a multiple of the block size.
 */
#include "voice/pcm_units.h"

#include <climits>
#include <cmath>

namespace voice {

int seconds_to_bytes(const PcmFormat& format, double seconds) {
    const uint32_t align = format.block_align();
    if (align == 0)
        return 0;
    // At 22,050 Hz, 0.0001 s is 2.205 frames, cut to 2.
    const double frames = std::trunc(format.sample_rate * seconds);
    if (!(frames > 0)) // also NaN
        return 0;
    const double max_frames = static_cast<double>(INT_MAX / align);
    if (frames >= max_frames)
        return static_cast<int>(INT_MAX / align * align);
    return static_cast<int>(static_cast<int64_t>(frames) * align);
}

} // namespace voice
