/*
 * Works on the variant's raw frames in place: each band is shifted so its minimum is 0, and each
 * frame's energy is the root of its summed squares. A rising energy level then splits the frames
 * into up to three parts, whose bounds are stored in the variant. The norm taken over those parts
 * finally scales every frame, including those in the gaps between parts.
 */
#include "voice/finish_variant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace voice {

namespace {

// Covers frames start up to but not including end.
struct Burst {
    int start;
    int end;
};

// Runs of frames louder than `level` that last more than 3 frames and peak above `threshold`;
// at most three, in order.
std::vector<Burst> find_bursts(const std::vector<int64_t>& energy, int64_t level,
                               int64_t threshold) {
    std::vector<Burst> bursts;
    const int count = static_cast<int>(energy.size());
    int run_start = 0;
    int run_length = 0;
    int64_t run_peak = 0;
    for (int i = 0; i < count && bursts.size() < kMaxParts; ++i) {
        if (energy[i] <= level) {
            run_length = 0;
            continue;
        }
        if (run_length == 0) {
            run_start = i;
            run_peak = 0;
        }
        ++run_length;
        run_peak = std::max(run_peak, energy[i]);
        if (run_length > 3 && run_peak > threshold) {
            int end = i + 1;
            while (end < count && energy[end] > level)
                ++end;
            bursts.push_back({run_start, end});
            run_length = 0;
            // Frame end is either quiet or past the last one, so the loop's own increment can step
            // over it.
            i = end;
        }
    }
    return bursts;
}

int64_t root(uint64_t sum) {
    return static_cast<int64_t>(std::sqrt(static_cast<double>(sum)));
}

} // namespace

void finish_variant(TagVariant& v) {
    const int count = v.frame_count;
    if (v.raw.empty() || count <= 0 || v.raw.size() < static_cast<size_t>(count))
        return;
    v.part_count = 1;
    v.part_start = {0, 0, 0};
    v.part_end = {count, 0, 0};

    for (int b = 0; b < kBandCount; ++b) {
        int32_t least = v.raw[0][b];
        for (int i = 1; i < count; ++i)
            least = std::min(least, v.raw[i][b]);
        for (int i = 0; i < count; ++i)
            v.raw[i][b] -= least;
    }

    std::vector<int64_t> energy(static_cast<size_t>(count));
    int64_t energy_max = 0;
    for (int i = 0; i < count; ++i) {
        uint64_t sum = 0;
        for (int32_t x : v.raw[i])
            sum += static_cast<uint64_t>(static_cast<int64_t>(x) * x);
        energy[i] = root(sum);
        energy_max = std::max(energy_max, energy[i]);
    }
    const int64_t threshold = energy_max / 3;

    // Raise the level through the quiet frames' energies until two or three bursts stand apart.
    int64_t previous = 0;
    // Each pass takes the smallest energy above the previous level, so the level strictly rises
    // and the loop ends at the threshold. With energies 2, 12, 12, 12, 12, 3, 12, 12, 12, 12 the
    // threshold is 4: level 2 finds one burst, level 3 finds two, giving parts 0..5 and 6..10,
    // ends excluded.
    for (;;) {
        int64_t level = energy_max;
        for (int64_t e : energy)
            if (e > previous && e < level)
                level = e;
        if (level >= threshold)
            break;
        const std::vector<Burst> bursts = find_bursts(energy, level, threshold);
        const int found = static_cast<int>(bursts.size());
        // Only a larger count replaces the bounds, so the lowest level that yields a given count
        // decides them. The first part keeps its start at 0 and the last ends at count, whatever
        // the bursts' outer edges.
        if (found >= 2 && found > v.part_count) {
            v.part_count = found;
            for (int p = 0; p + 1 < found; ++p) {
                v.part_end[p] = bursts[p].end;
                v.part_start[p + 1] = bursts[p + 1].start;
            }
            v.part_end[found - 1] = count;
        }
        if (found == kMaxParts)
            break;
        previous = level;
    }

    // Gaps wider than 4 frames shrink to 4 about their middle; the parts grow into them.
    for (int p = 0; p + 1 < v.part_count; ++p) {
        // An end of 10 and a next start of 19 give m = 14, so the bounds become 12 and 16.
        if (v.part_start[p + 1] - v.part_end[p] > 4) {
            const int32_t m = (v.part_end[p] + v.part_start[p + 1]) / 2;
            v.part_end[p] = m - 2;
            v.part_start[p + 1] = m + 2;
        }
    }

    uint64_t sum = 0;
    for (int p = 0; p < v.part_count; ++p)
        for (int i = v.part_start[p]; i < v.part_end[p]; ++i)
            for (int32_t x : v.raw[i])
                sum += static_cast<uint64_t>(static_cast<int64_t>(x) * x);
    int64_t norm = root(sum);
    // Frames that are all identical leave only zeros after the band minimums go; a norm of 1
    // avoids dividing by zero.
    if (norm == 0)
        norm = 1;

    v.norm.assign(static_cast<size_t>(count), NormFrame{});
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < kBandCount; ++b) {
            const int64_t scaled = static_cast<int64_t>(v.raw[i][b]) * kNormMax / norm;
            // The norm leaves out gap frames, so the clamp is what bounds their values.
            v.norm[i][b] = static_cast<int16_t>(std::clamp<int64_t>(scaled, 0, kNormMax));
        }
}

} // namespace voice
