#pragma once
// Building voice templates from a training recording, and the features of an utterance to score.
#include "voice/tag_variant.h"
#include "voice/voice_tag.h"

#include <array>

namespace voice {

// Frame hops of the three variants: normal, a little slower and a little faster speech.
inline constexpr std::array<int, kVariantCount> kVariantHops = {384, 406, 362};

// Build types: variant 0 only, or all three (what training uses).
inline constexpr int kBuildFirstVariant = 1;
inline constexpr int kBuildAllVariants = 3;

// Fills variants[0] (type 1) or all three (type 3) from a recording of 16-bit little-endian
// samples, and writes the byte range of the spoken part. Other types do nothing.
void build_tag(const void* recording, int byte_length, int& start_byte, int& end_byte, int type,
               std::array<TagVariant, kVariantCount>& variants);

// Raw features of the spoken part of an utterance, one frame every 384 samples.
TagVariant utterance_features(const void* recording, int byte_length);

} // namespace voice
