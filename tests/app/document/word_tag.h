#pragma once
// The template of a spoken word as the recognition tests train it: the word 4,000 samples into a
// one-second window, every variant, value 0.2.
#include "tests/voice/spoken_words.h"
#include "voice/tag_builder.h"

#include <array>
#include <cstdint>
#include <vector>

inline voice::VoiceTag word_tag(const std::vector<std::uint8_t>& word) {
    const std::vector<std::uint8_t> audio = voice_test::in_window(word, 4000, 44100);
    std::array<voice::TagVariant, voice::kVariantCount> variants;
    int start = 0, end = 0;
    voice::build_tag(audio.data(), int(audio.size()), start, end, voice::kBuildAllVariants,
                     variants);
    return voice::VoiceTag(std::move(variants), 0.2f);
}
