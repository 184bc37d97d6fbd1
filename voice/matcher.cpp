#include "voice/matcher.h"

#include "voice/window_kernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace voice {

namespace {

constexpr int kHistoryFrames = FeatureHistory::kFrameCount;
// Cost of a rejected window or part; also the result 2.0 once scaled by 2^-20.
constexpr int64_t kWorstCost = 0x200000;
// A window this far from the template on bands 0 and 2 is not worth the full distance.
constexpr int64_t kRejectDistance = 0x80000;
// Each part of the template may move this many windows on its own.
constexpr int kPartShift = 2;
// Padding an utterance gets at each end when it is longer than the template.
constexpr int kUtterancePad = 14;

using Window = std::array<ScaledFrame, kHistoryFrames + kReach - 1>;
using CostRows = std::array<std::array<int64_t, kHistoryFrames>, kMaxParts>;

// Sums over the frames of each part of a window, kept up to date as the window slides one frame
// at a time: sum_x of the values and sum_xx of their squares, per band, in modular arithmetic
// that gives the exact sums.
class PartSums {
public:
    PartSums(const FeatureFrame* x, const TagVariant& t) : x_(x), t_(t) {
        for (int p = 0; p < t.part_count; ++p)
            for (int j = t.part_start[p]; j < t.part_end[p]; ++j)
                add(p, x[j], 1);
    }

    // From window i - 1 to window i.
    void slide(int i) {
        for (int p = 0; p < t_.part_count; ++p)
            if (t_.part_end[p] > t_.part_start[p]) {
                add(p, x_[i - 1 + t_.part_start[p]], -1);
                add(p, x_[i - 1 + t_.part_end[p]], 1);
            }
    }

    // The sum over the parts' frames of (x - least)^2 on every band, as the frame-by-frame sum
    // in uint64 gives it.
    uint64_t spread(const FeatureFrame& least) const {
        uint64_t sum = 0;
        for (int p = 0; p < t_.part_count; ++p) {
            const auto n = static_cast<uint64_t>(t_.part_end[p] - t_.part_start[p]);
            for (int b = 0; b < kBandCount; ++b) {
                const auto l = static_cast<uint64_t>(static_cast<int64_t>(least[b]));
                sum += sum_xx_[p][b] - 2 * l * sum_x_[p][b] + n * l * l;
            }
        }
        return sum;
    }

private:
    void add(int p, const FeatureFrame& f, int sign) {
        for (int b = 0; b < kBandCount; ++b) {
            const auto v = static_cast<uint64_t>(static_cast<int64_t>(f[b]));
            sum_x_[p][b] += sign > 0 ? v : -v;
            sum_xx_[p][b] += sign > 0 ? v * v : -(v * v);
        }
    }

    const FeatureFrame* x_;
    const TagVariant& t_;
    std::array<std::array<uint64_t, kBandCount>, kMaxParts> sum_x_{};
    std::array<std::array<uint64_t, kBandCount>, kMaxParts> sum_xx_{};
};

// Fills the three part costs of one window, or leaves them at kWorstCost when it is rejected.
// `least` holds each band's least value over the window.
void window_costs(const FeatureFrame* x, const TagVariant& t, const FeatureFrame& least,
                  uint64_t spread, Kernel kernel, Window& w, CostRows& cost, int i) {
    const int frames = t.frame_count;
    const int parts = t.part_count;
    for (auto& row : cost)
        row[i] = kWorstCost;

    int64_t norm = static_cast<int64_t>(std::sqrt(static_cast<double>(spread)));
    if (norm == 0)
        norm = 1;

    if (!scale_window(x, least, norm, t.norm.data(), frames, kRejectDistance, w.data(), kernel))
        return;
    for (int k = 0; k < kReach - 1; ++k)
        w[frames + k].fill(kNormMax);

    std::array<int32_t, kMaxParts + 1> bounds{};
    for (int p = 1; p < parts; ++p)
        bounds[p] = t.part_start[p];
    bounds[parts] = frames;
    for (int p = 0; p < parts; ++p)
        cost[p][i] = reach_cost(w.data(), t.norm.data(), bounds[p], bounds[p + 1], kernel);
}

FeatureFrame least_of(const FeatureFrame& a, const FeatureFrame& b) {
    FeatureFrame out;
    for (int k = 0; k < kBandCount; ++k)
        out[k] = std::min(a[k], b[k]);
    return out;
}

// Every window's part costs. The least value of a window is the least of two running minima:
// from its first frame to the end of its block of `frames` frames, and from the start of the
// next block to its last frame.
void all_window_costs(const FeatureFrame* x, int span, const TagVariant& t, Kernel kernel,
                      Window& w, CostRows& cost) {
    const int frames = t.frame_count;
    std::array<FeatureFrame, kHistoryFrames> to_block_end;
    for (int j = span - 1; j >= 0; --j)
        to_block_end[j] = (j % frames == frames - 1 || j == span - 1)
                              ? x[j]
                              : least_of(x[j], to_block_end[j + 1]);
    PartSums sums(x, t);
    FeatureFrame from_block_start{};
    for (int j = 0; j < span; ++j) {
        from_block_start = j % frames == 0 ? x[j] : least_of(from_block_start, x[j]);
        const int i = j - frames + 1;
        if (i < 0)
            continue;
        if (i > 0)
            sums.slide(i);
        const FeatureFrame least = least_of(to_block_end[i], from_block_start);
        window_costs(x + i, t, least, sums.spread(least), kernel, w, cost, i);
    }
}

} // namespace

float match_variant(const FeatureHistory& history, const TagVariant& t, int new_bytes) {
    return match_variant(history, t, new_bytes, best_kernel());
}

float match_variant(const FeatureHistory& history, const TagVariant& t, int new_bytes,
                    Kernel kernel) {
    const int frames = t.frame_count;
    const int parts = t.part_count;
    if (t.norm.empty() || parts <= 0 || frames <= 0)
        return kNothingToCompare;
    // A template whose arrays or parts do not fit its frame count cannot be read safely.
    if (t.norm.size() < static_cast<size_t>(frames) || !parts_are_valid(t))
        return kNothingToCompare;

    const uint32_t samples = static_cast<uint32_t>(history.pending_count() + new_bytes / 2);
    const uint64_t n = samples / kFrameHop;
    if (n == 0)
        return kNothingToCompare;
    const int span = static_cast<int>(std::min<uint64_t>(n + frames, kHistoryFrames));
    const int windows = span - frames + 1;
    if (windows < 1)
        return kNoAlignment;

    Window w;
    CostRows cost;
    if (kernel != Kernel::plain && !fits_vector_kernel(t))
        kernel = Kernel::plain;
    all_window_costs(history.frames().data() + (kHistoryFrames - span), span, t, kernel, w, cost);

    int64_t best = kWorstCost;
    for (int i = 0; i < windows; ++i) {
        int64_t total = 0;
        for (int p = 0; p < parts; ++p) {
            int64_t least = kWorstCost;
            const int last = std::min(i + kPartShift, windows - 1);
            for (int q = std::max(i - kPartShift, 0); q <= last; ++q)
                least = std::min(least, cost[p][q]);
            total += least;
        }
        best = std::min(best, total);
    }
    return static_cast<float>(best) * (1.0f / 1048576.0f);
}

double tag_score(const VoiceTag& tag, const FeatureHistory& history, int new_bytes) {
    const double value = tag.value();
    if (value == 0)
        return 1.0;
    double d = match_variant(history, tag.variant(0), new_bytes);
    for (int i = 1; i < kVariantCount; ++i)
        d = std::min(d, static_cast<double>(match_variant(history, tag.variant(i), new_bytes)));
    return d < value ? d / value : 1.0;
}

float score_utterance(FeatureHistory& history, const TagVariant& templ,
                      const TagVariant& utterance) {
    const int t = templ.frame_count;
    const int u = utterance.frame_count;
    if (templ.norm.empty() || templ.part_count <= 0 || t <= 0)
        return kNothingToCompare;
    if (u <= 0 || utterance.raw.size() < static_cast<size_t>(u))
        return kNothingToCompare;

    // The utterance is padded with copies of its end frames so that the template can slide over
    // all of it whatever the two lengths.
    const int64_t pad =
        u > t ? kUtterancePad : (static_cast<int64_t>(t) - u + 2 * kUtterancePad) / 2;
    const int64_t length = u + 2 * pad;
    if (length > kHistoryFrames)
        return kNoAlignment;

    auto& frames = history.frames();
    auto out = frames.begin() + (kHistoryFrames - length);
    out = std::fill_n(out, pad, utterance.raw.front());
    out = std::copy_n(utterance.raw.begin(), u, out);
    std::fill_n(out, pad, utterance.raw[u - 1]);

    const int new_bytes = static_cast<int>((length - t) * 2 * kFrameHop);
    const float result = match_variant(history, templ, new_bytes);
    history.clear();
    return result;
}

} // namespace voice
