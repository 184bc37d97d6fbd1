/*
 * Provides the shared variant without frames and the part layout check that tag loading depends
 * on.
 */
#include "voice/tag_variant.h"

namespace voice {

const TagVariant& empty_variant() {
    static const TagVariant empty;
    return empty;
}

bool parts_are_valid(const TagVariant& v) {
    if (v.frame_count == 0)
        return v.part_count == 0;
    if (v.frame_count < 0 || v.part_count < 1 || v.part_count > kMaxParts)
        return false;
    // Gaps between parts are allowed, overlaps are not: with 50 frames, 0..20 and 25..50 pass,
    // 0..20 and 15..50 fail.
    int32_t previous_end = 0;
    for (int p = 0; p < v.part_count; ++p) {
        if (v.part_start[p] < previous_end || v.part_end[p] < v.part_start[p])
            return false;
        previous_end = v.part_end[p];
    }
    return previous_end == v.frame_count;
}

} // namespace voice
