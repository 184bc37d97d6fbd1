// Fuzzes the tag file reader. A tag it accepts must be safe to score and must save back to the
// very bytes it was read from.
#include "voice/feature_history.h"
#include "voice/matcher.h"
#include "voice/voice_tag.h"

#include "tests/voice/memory_resource.h"

#include <cstdlib>
#include <vector>

// Refused and accepted inputs both return 0; a broken promise ends in abort, which the fuzzer
// records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    voice_test::MemoryResource in(std::vector<uint8_t>(data, data + size));
    const voice::VoiceTag tag = voice::VoiceTag::load(in);
    if (tag.is_null())
        return 0;

    voice_test::MemoryResource out;
    // Comparing with the whole input means that trailing bytes, or any field the writer would put
    // out differently, must already have been refused by load.
    if (!tag.save(out) || out.bytes() != std::vector<uint8_t>(data, data + size))
        std::abort();

    static voice::FeatureHistory history;
    // The initialiser fills the history on the first accepted input, and later inputs reuse it.
    // Frame 1, for example, holds 1000, 37, 69950 and 3000.
    static const bool filled = [] {
        for (int i = 0; i < voice::FeatureHistory::kFrameCount; ++i)
            history.frames()[i] = {i * 1000, (i * 37) % 5000, 70000 - i * 50, (i % 9) * 3000};
        return true;
    }();
    (void)filled;
    const double score = voice::tag_score(tag, history, 2 * 384);
    // Written as a negated range test so that NaN, for which both comparisons are false, aborts as
    // well.
    if (!(score >= 0.0 && score <= 1.0))
        std::abort();

    voice::TagVariant utterance;
    utterance.raw.assign(history.frames().begin(), history.frames().begin() + 30);
    // Has to match the 30 raw frames just copied; norm and the parts stay at their defaults.
    utterance.frame_count = 30;
    // A separate history for utterance scoring, so the static one keeps its contents for the next
    // input.
    voice::FeatureHistory scratch;
    for (int i = 0; i < voice::kVariantCount; ++i) {
        const float cost = voice::score_utterance(scratch, tag.variant(i), utterance);
        if (!(cost >= 0.0f && cost <= 3.0f))
            std::abort();
    }
    return 0;
}
