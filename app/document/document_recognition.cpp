// Choosing the trained command an utterance matches best.
#include "app/document/document.h"

#include "voice/matcher.h"

#include <algorithm>
#include <optional>

namespace {

// Contacts, programs and macros can be spoken as commands; of the magic words only "off".
bool is_candidate(const Command& command) {
    return command.type > TYPE_MAGIC || command.link == u"magic commands/off";
}

} // namespace

float Document::recognize(Command& best) {
    float best_score = 0.0f;
    voice::TagVariant utterance;
    if (!utterance_features(utterance))
        return best_score;
    for (const Command& command : commands) {
        if (!is_candidate(command) || command.tag.is_null())
            continue;
        float distance = voice::score_utterance(feature_history, command.tag.variant(0), utterance);
        for (int v = 1; v < voice::kVariantCount; ++v)
            distance = std::min(distance, voice::score_utterance(
                                              feature_history, command.tag.variant(v), utterance));
        // An equal score later in the list does not replace the earlier command.
        const std::optional<float> score = recognition_score(command, distance);
        if (score && *score > best_score) {
            best = command;
            best_score = *score;
        }
    }
    return best_score;
}
