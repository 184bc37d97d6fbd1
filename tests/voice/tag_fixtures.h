#pragma once
// Small hand-made template variants and tags for the tag and matcher tests.
#include "voice/tag_variant.h"
#include "voice/voice_tag.h"

#include <cstdint>

namespace voice_test {

// A finished-looking variant of `frames` frames with made-up but valid contents: raw values
// derived from the frame and band, norm values within 0..1024, one part per third.
inline voice::TagVariant sample_variant(int frames, int seed = 0) {
    voice::TagVariant v;
    v.frame_count = frames;
    for (int i = 0; i < frames; ++i) {
        v.raw.push_back({i * 11 + seed, i * 7 + 1000 * seed, 65536 + i, seed - i});
        v.norm.push_back({static_cast<int16_t>((i * 37 + seed) % 1025), static_cast<int16_t>(i % 3),
                          1024, static_cast<int16_t>((i + seed) % 500)});
    }
    if (frames >= 3) {
        v.part_count = 3;
        v.part_start = {0, frames / 3, 2 * frames / 3};
        v.part_end = {frames / 3 - 1, 2 * frames / 3, frames};
    } else if (frames > 0) {
        v.part_count = 1;
        v.part_end = {frames, 0, 0};
    }
    return v;
}

inline voice::VoiceTag sample_tag(int frames0, int frames1, int frames2, float value) {
    return voice::VoiceTag(
        {sample_variant(frames0, 1), sample_variant(frames1, 2), sample_variant(frames2, 3)},
        value);
}

} // namespace voice_test
