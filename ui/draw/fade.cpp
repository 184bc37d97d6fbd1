/*
 * Builds at compile time a table whose entry k is fade_run<k>, so a caller picks the level once
 * per run and the pixel loops hold no test of it.
 */
#include "ui/draw/fade.h"

#include <cstring>
#include <utility>

namespace ui {
namespace {

constexpr std::uint32_t kLift = 0x0861;
constexpr std::uint32_t kPairLift = 0x08610861;

bool word_aligned(const Pixel16* p) {
    return (reinterpret_cast<std::uintptr_t>(p) & 2) == 0;
}

template <int Level>
void fade_run(Pixel16* first, Pixel16* last) {
    // Level 16 changes nothing, so its function has an empty body.
    if constexpr (Level != 16) {
        if (first >= last)
            return;
        if (!word_aligned(first)) {
            *first = Pixel16(fade_value<Level>(*first, kLift));
            ++first;
        }
        // last is exclusive: off a word boundary, the final pixel shares its word with one outside
        // the run. The first < last test covers a one-pixel run already finished above.
        if (first < last && !word_aligned(last)) {
            --last;
            *last = Pixel16(fade_value<Level>(*last, kLift));
        }
        // Both ends are on word boundaries now; no channel carries into its neighbour, so one
        // word's arithmetic is the two pixels' arithmetic.
        for (; first < last; first += 2) {
            std::uint32_t pair;
            std::memcpy(&pair, first, sizeof pair);
            pair = fade_value<Level>(pair, kPairLift);
            std::memcpy(first, &pair, sizeof pair);
        }
    }
}

template <std::size_t... Levels>
constexpr std::array<FadeFunction, kFadeLevels> make_table(std::index_sequence<Levels...>) {
    return {&fade_run<int(Levels)>...};
}

constexpr std::array<FadeFunction, kFadeLevels> kTable =
    make_table(std::make_index_sequence<kFadeLevels>());

} // namespace

const std::array<FadeFunction, kFadeLevels>& fade_table() {
    return kTable;
}

} // namespace ui
