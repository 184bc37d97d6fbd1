/*
 * Turns recordings into templates and picks the best command for a take. Training and recognition
 * cut the take with the same helper, so a template and the utterance scored against it cover the
 * same stretch of audio. Recognition computes the utterance's features once, compares them with
 * the variants of each command, and adds the CPU time and the audio covered to a running cost.
 */
#include "bench/recognition/commands.h"

#include "bench/recognition/cpu_clock.h"

#include "voice/matcher.h"
#include "voice/tag_builder.h"

#include <algorithm>

namespace recognition_bench {

namespace {

// The part of a take the application would work on: the first 2.2 s, without the first 200 ms.
struct Utterance {
    const uint8_t* bytes = nullptr;
    int length = 0;
};

Utterance utterance_of(const Recording& take) {
    const int held = static_cast<int>(std::min<size_t>(take.bytes.size(), kRecordingBytes));
    if (held <= kLeadInBytes)
        return {};
    // Points into the take's own bytes, so the take must outlive the result. A full recording
    // leaves 97020 - 8820 = 88200 bytes, 2 s.
    return {take.bytes.data() + kLeadInBytes, held - kLeadInBytes};
}

} // namespace

voice::VoiceTag train(const Recording& take) {
    const Utterance u = utterance_of(take);
    if (u.length == 0)
        return voice::VoiceTag();
    std::array<voice::TagVariant, voice::kVariantCount> variants;
    int start = 0;
    int end = 0;
    voice::build_tag(u.bytes, u.length, start, end, voice::kBuildAllVariants, variants);
    if (start >= end)
        return voice::VoiceTag();
    return voice::VoiceTag(std::move(variants), voice::default_tag_value());
}

Recognition Recogniser::recognise(const Recording& take) {
    Recognition result;
    const Utterance u = utterance_of(take);
    if (u.length == 0)
        return result;
    // Counted before the features are checked: a take that yields no frames has still cost feature
    // time.
    cost_.audio_seconds += u.length / 44100.0;
    CpuClock clock;
    const voice::TagVariant features = voice::utterance_features(u.bytes, u.length);
    cost_.features += clock.lap();
    if (features.frame_count <= 0)
        return result;
    float best = 0.0f;
    for (size_t c = 0; c < commands_.size(); ++c) {
        const voice::VoiceTag& tag = commands_[c].tag;
        float distance = voice::score_utterance(history_, tag.variant(0), features);
        for (int v = 1; v < voice::kVariantCount; ++v)
            distance =
                std::min(distance, voice::score_utterance(history_, tag.variant(v), features));
        // With the value 0.2 a distance of 0.05 scores 75, and one above 0.2 falls below 0 and
        // cannot win. Of equal scores the earlier command keeps the win.
        const float score = 100.0f - (distance / tag.value()) * 100.0f;
        if (score > best) {
            best = score;
            result.winner = static_cast<int>(c);
            result.score = score;
        }
    }
    cost_.scoring += clock.lap();
    cost_.command_seconds += u.length / 44100.0 * static_cast<double>(commands_.size());
    return result;
}

} // namespace recognition_bench
