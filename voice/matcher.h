#pragma once
// Template matching: slides a template variant over the newest frames of a feature history and
// returns the best alignment cost. Lower is better.
#include "voice/feature_history.h"
#include "voice/tag_variant.h"
#include "voice/vector_kernel.h"
#include "voice/voice_tag.h"

namespace voice {

// Nothing to compare: no template, no new frames, no utterance.
inline constexpr float kNothingToCompare = 3.0f;
// Every alignment was rejected, or the template or utterance does not fit the history.
inline constexpr float kNoAlignment = 2.0f;

// Best alignment cost (in units of 2^-20, below 2.0) of the template `variant` (its normalised
// values and parts) against the newest frames of `history`, which received `new_bytes` bytes of
// audio since the last call; or one of the special results above.
float match_variant(const FeatureHistory& history, const TagVariant& variant, int new_bytes);
// The same on a given kernel, which must be usable.
float match_variant(const FeatureHistory& history, const TagVariant& variant, int new_bytes,
                    Kernel kernel);

// 0..1: the best cost of the tag's three variants relative to its acceptance value; 1.0 when no
// variant matches or the tag is null.
double tag_score(const VoiceTag& tag, const FeatureHistory& history, int new_bytes);

// Cost of an utterance (raw features only) against a template variant. `history` is scratch
// space without pending samples; it is left cleared.
float score_utterance(FeatureHistory& history, const TagVariant& templ,
                      const TagVariant& utterance);

} // namespace voice
