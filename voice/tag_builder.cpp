/*
 * Turns a recording into feature sequences by running the endpoint search at one or more frame
 * hops; training variants also go through finish_variant, while an utterance keeps the result of
 * the search as it is.
 */
#include "voice/tag_builder.h"

#include "voice/endpoints.h"
#include "voice/finish_variant.h"

namespace voice {

void build_tag(const void* recording, int byte_length, int& start_byte, int& end_byte, int type,
               std::array<TagVariant, kVariantCount>& variants) {
    int built;
    if (type == kBuildFirstVariant)
        built = 1;
    else if (type == kBuildAllVariants)
        built = kVariantCount;
    else
        return;
    // Every pass gets the same two range references, so after type 3 the caller sees the range
    // from the last hop, 362.
    for (int i = 0; i < built; ++i) {
        variants[i] = find_endpoints(recording, byte_length, kVariantHops[i], start_byte, end_byte);
        finish_variant(variants[i]);
    }
}

TagVariant utterance_features(const void* recording, int byte_length) {
    int start_byte = 0;
    int end_byte = 0;
    return find_endpoints(recording, byte_length, kFrameHop, start_byte, end_byte);
}

} // namespace voice
