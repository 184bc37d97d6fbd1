#pragma once
// Turns the raw features of a training variant into a template: band minimums removed, energy
// parts found, values normalised to 0..1024.
#include "voice/tag_variant.h"

namespace voice {

// Does nothing to a variant without frames.
void finish_variant(TagVariant& variant);

} // namespace voice
