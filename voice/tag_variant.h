#pragma once
// One feature sequence of a voice template: raw band features, their normalised form and the
// energy parts (syllable-like bursts) the matcher may shift independently.
#include "voice/band_features.h"

#include <array>
#include <cstdint>
#include <vector>

namespace voice {

inline constexpr int kMaxParts = 3;
inline constexpr int kNormMax = 1024;

using NormFrame = std::array<int16_t, kBandCount>;

struct TagVariant {
    std::vector<FeatureFrame> raw; // empty: no raw features
    std::vector<NormFrame> norm;   // empty: not normalised (an utterance, or nothing to compare)
    int32_t frame_count = 0;
    int32_t part_count = 0;
    std::array<int32_t, kMaxParts> part_start{};
    std::array<int32_t, kMaxParts> part_end{}; // frame after the last frame of each part
};

// The variant with no frames that stands in for every variant of a null tag.
const TagVariant& empty_variant();

// True when the first part_count parts are in order, do not overlap, lie inside 0..frame_count
// and the last one ends at frame_count, with 1..3 parts (or no parts and no frames).
bool parts_are_valid(const TagVariant& variant);

} // namespace voice
