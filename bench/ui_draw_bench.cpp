// Pixels per second of the 16-bit drawing path, each beside a plain per-pixel loop of the same
// rule (channels unpacked, source indexes computed per pixel). Runs are one row of 240 or 480
// pixels, repeated over buffers of 240x320 and 480x640. Run by hand: build/bin/ui_draw_bench.
#include "tests/support/temp_device_root.h"
#include "ui/draw/block_copy.h"
#include "ui/draw/fade.h"
#include "ui/draw/span_op.h"
#include "ui/draw/three_part_painter.h"
#include "ui/draw/tile_rotate.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using ui::Pixel16;

// A frame of random pixels, a share of them the key colour or marked.
std::vector<Pixel16> random_pixels(std::size_t count, std::uint32_t seed) {
    // The generator is seeded by the caller and its sequence is fixed by the standard, so an
    // operator benchmark and its plain counterpart given the same seed and size work on identical
    // pixels.
    std::mt19937 random(seed);
    std::vector<Pixel16> pixels(count);
    for (Pixel16& p : pixels) {
        p = Pixel16(random());
        // A second draw decides this, so the choice does not depend on the pixel's own value;
        // about one pixel in eight becomes the key colour.
        if (random() % 8 == 0)
            p = ui::kKeyColour;
    }
    return pixels;
}

int width_of(const benchmark::State& state) {
    return int(state.range(0));
}
int height_of(const benchmark::State& state) {
    // Multiplying before dividing keeps the integer result exact: 240 gives 320 and 480 gives 640.
    return width_of(state) * 4 / 3;
}

// ---- the pixel rules, written plainly: channels unpacked, each fraction divided alone ----

struct Channels {
    int r, g, b;
};
// Splits 5-6-5 bits, so red and blue run from 0 to 31 and green from 0 to 63; 0xFFFF gives 31, 63,
// 31.
Channels unpack(Pixel16 p) {
    return {p >> 11, (p >> 5) & 63, p & 31};
}
// The channels are added in place without masks, so the caller must keep each in range: a green of
// 64 would add 1 to red, since 64 << 5 equals 1 << 11.
Pixel16 pack(Channels c) {
    return Pixel16((c.r << 11) + (c.g << 5) + c.b);
}
// Adds a share of the destination to the source. `quarters` is read as bits: 1 adds a quarter, 2 a
// half, 3 both. The key test comes before the marker test, so a key pixel leaves the destination
// alone whatever its other bits say.
Pixel16 plain_add(Pixel16 d, Pixel16 s, int quarters) {
    if (s == ui::kKeyColour)
        return d;
    if (s & ui::kOpaqueMarker)
        return s;
    Channels c = unpack(d);
    // The half and the quarter are truncated separately before they are summed: a green of 63 with
    // 3 quarters gives 31 + 15 = 46, where 63 * 3 / 4 would give 47.
    auto part = [&](int v) { return (quarters & 2 ? v / 2 : 0) + (quarters & 1 ? v / 4 : 0); };
    // The sum is taken on the packed words with no clamp, so a channel that exceeds its range
    // carries into its neighbour, and the cast drops a carry out of red.
    return Pixel16(s + pack({part(c.r), part(c.g), part(c.b)}));
}
// Set in main, so the plain loops read their factor at run time as the operators do.
int modulation_factor = 0;
// The factor counts in 256ths and the division truncates: with 200, a channel of 31 becomes 6200 /
// 256 = 24 and one of 63 becomes 49.
Pixel16 plain_modulate(Pixel16 s) {
    Channels c = unpack(s);
    const int f = modulation_factor;
    return pack({c.r * f / 256, c.g * f / 256, c.b * f / 256});
}

// A rule pairs the operator being measured, op(), with the same rule for one pixel, plain(). The
// benchmark templates take such a struct as their Rule and call one or the other, so both members
// must describe the same result.
struct Keyed {
    static const ui::SpanOp& op() { return ui::span_op_keyed(); }
    static Pixel16 plain(Pixel16 d, Pixel16 s) { return s == ui::kKeyColour ? d : s; }
};
struct AddQuarter {
    static const ui::SpanOp& op() { return ui::span_op_add_quarter(); }
    static Pixel16 plain(Pixel16 d, Pixel16 s) { return plain_add(d, s, 1); }
};
struct AddHalf {
    static const ui::SpanOp& op() { return ui::span_op_add_half(); }
    static Pixel16 plain(Pixel16 d, Pixel16 s) { return plain_add(d, s, 2); }
};
struct AddThreeQuarters {
    static const ui::SpanOp& op() { return ui::span_op_add_three_quarters(); }
    static Pixel16 plain(Pixel16 d, Pixel16 s) { return plain_add(d, s, 3); }
};
struct OpaqueOnly {
    static const ui::SpanOp& op() { return ui::span_op_opaque_only(); }
    static Pixel16 plain(Pixel16 d, Pixel16 s) { return (s & ui::kOpaqueMarker) ? s : d; }
};
struct Modulate {
    static const ui::SpanOp& op() {
        // Built on the first call and kept for later ones, so it holds the factor of that moment.
        // The first call comes from a running benchmark, after main has set the factor; a
        // namespace-scope object would be built while it was still 0.
        static ui::SpanOpModulate modulate(
            {modulation_factor, modulation_factor, modulation_factor});
        return modulate;
    }
    static Pixel16 plain(Pixel16, Pixel16 s) { return plain_modulate(s); }
};
struct ModulateOr {
    static const ui::SpanOp& op() {
        static ui::SpanOpModulateOr modulate(
            {modulation_factor, modulation_factor, modulation_factor});
        return modulate;
    }
    // Unlike Modulate, this rule reads the destination: bits already set there stay set, so
    // repeated passes over one buffer gather bits.
    static Pixel16 plain(Pixel16 d, Pixel16 s) { return Pixel16(d | plain_modulate(s)); }
};

// ---- span operations over a whole buffer, one run per row ----

enum class Mode { copy, scaled, expanded, wrapped };
// The wrapped mode cycles through source pixels 16 to 47, a period of 32; the end is exclusive.
constexpr std::int32_t kWrapStart = 16, kWrapEnd = 48;

// Applies the rule's operator row by row. The mode is chosen at compile time, so the timed loop
// has no test for it. The destination is not refilled between passes, so each pass after the first
// starts from the previous result, as in the plain version.
template <class Rule, Mode M>
void BM_Span(benchmark::State& state) {
    const int width = width_of(state), height = height_of(state);
    const std::vector<Pixel16> source = random_pixels(std::size_t(width) * height, 1);
    std::vector<Pixel16> destination = random_pixels(std::size_t(width) * height, 2);
    // Fetched before timing starts, so the first-use construction in the modulating rules is not
    // measured.
    const ui::SpanOp& op = Rule::op();
    for (auto _ : state) {
        for (int y = 0; y < height; ++y) {
            Pixel16* d = destination.data() + std::size_t(y) * width;
            const Pixel16* s = source.data() + std::size_t(y) * width;
            // The arguments must select the same source pixels as the index formulas in
            // BM_SpanPlain. The scaled step of 768 is three quarters of a pixel in 1024ths, and
            // expanded shows each source pixel twice.
            if constexpr (M == Mode::copy)
                op.copy(d, d + width, s);
            else if constexpr (M == Mode::scaled)
                op.scaled(d, d + width, s, 0, 768);
            else if constexpr (M == Mode::expanded)
                op.expanded(d, s, 0, std::uint32_t(width), 1);
            else
                op.wrapped(d, s, kWrapStart, std::uint32_t(width), 0, kWrapStart, kWrapEnd);
        }
        benchmark::ClobberMemory();
    }
    // The iteration count comes first, so the product is formed in its 64-bit type; counting
    // pixels as items makes the reported rate pixels per second.
    state.SetItemsProcessed(state.iterations() * width * height);
}

// The baseline for BM_Span: the seeds 1 and 2 are the same, so both start from equal source and
// destination pixels.
template <class Rule, Mode M>
void BM_SpanPlain(benchmark::State& state) {
    const int width = width_of(state), height = height_of(state);
    const std::vector<Pixel16> source = random_pixels(std::size_t(width) * height, 1);
    std::vector<Pixel16> destination = random_pixels(std::size_t(width) * height, 2);
    for (auto _ : state) {
        for (int y = 0; y < height; ++y) {
            Pixel16* d = destination.data() + std::size_t(y) * width;
            const Pixel16* s = source.data() + std::size_t(y) * width;
            for (int i = 0; i < width; ++i) {
                // For i = 40, scaled reads pixel 30, expanded pixel 20 and wrapped 16 + 40 % 32 =
                // 24. The index stays inside the row, as the first two never exceed i and the last
                // stays below 48.
                int index = i;
                if constexpr (M == Mode::scaled)
                    index = i * 768 / 1024;
                else if constexpr (M == Mode::expanded)
                    index = i / 2;
                else if constexpr (M == Mode::wrapped)
                    index = kWrapStart + i % (kWrapEnd - kWrapStart);
                d[i] = Rule::plain(d[i], s[index]);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

// Registers each mode as an operator and plain pair, side by side in the output, at both widths.
// The last line has no semicolon because the place of use supplies it.
#define SPAN_BENCHMARKS(Rule)                                                                      \
    BENCHMARK(BM_Span<Rule, Mode::copy>)->Arg(240)->Arg(480);                                      \
    BENCHMARK(BM_SpanPlain<Rule, Mode::copy>)->Arg(240)->Arg(480);                                 \
    BENCHMARK(BM_Span<Rule, Mode::scaled>)->Arg(240)->Arg(480);                                    \
    BENCHMARK(BM_SpanPlain<Rule, Mode::scaled>)->Arg(240)->Arg(480);                               \
    BENCHMARK(BM_Span<Rule, Mode::expanded>)->Arg(240)->Arg(480);                                  \
    BENCHMARK(BM_SpanPlain<Rule, Mode::expanded>)->Arg(240)->Arg(480);                             \
    BENCHMARK(BM_Span<Rule, Mode::wrapped>)->Arg(240)->Arg(480);                                   \
    BENCHMARK(BM_SpanPlain<Rule, Mode::wrapped>)->Arg(240)->Arg(480)

SPAN_BENCHMARKS(Keyed);
SPAN_BENCHMARKS(AddQuarter);
SPAN_BENCHMARKS(AddHalf);
SPAN_BENCHMARKS(AddThreeQuarters);
SPAN_BENCHMARKS(OpaqueOnly);
SPAN_BENCHMARKS(Modulate);
SPAN_BENCHMARKS(ModulateOr);

// ---- fades: the table beside a per-channel loop; the arguments are width and level ----

// The same per-channel result, each channel unpacked and divided alone.
int plain_fade_channel(int level, int c, int lift) {
    // The fractions are truncated one by one and then combined to approximate level / 16 of c. For
    // c = 31 they are 15, 7, 3 and 1, so level 13 gives 31 - 7 + 1 = 25.
    const int h = c / 2, q = c / 4, e = c / 8, s = c / 16;
    switch (level) {
    case 0:
        return 0;
    case 1:
        return s;
    case 2:
        return e;
    case 3:
        return q - s;
    case 4:
        return q;
    case 5:
        // `lift` is added at levels 5, 9, 10 and 11, which sum truncated fractions. It does not
        // depend on c, so a channel of 0 comes out as `lift` here.
        return q + s + lift;
    case 6:
        return h - e;
    case 7:
        return h - s;
    case 8:
        return h;
    case 9:
        return h + s + lift;
    case 10:
        return h + e + lift;
    case 11:
        return h + e + s + lift;
    case 12:
        return c - q;
    case 13:
        return c - q + s;
    case 14:
        return c - e;
    case 15:
        return c - s;
    // Level 16 and above, or a negative level, leaves the channel as it is.
    default:
        return c;
    }
}

// Fades the whole buffer in place as one range. The pixels are not restored between passes, so
// later passes fade what is already faded; BM_FadePlain does the same from the same seed.
void BM_Fade(benchmark::State& state) {
    const int width = width_of(state), height = height_of(state);
    const auto level = std::size_t(state.range(1));
    std::vector<Pixel16> pixels = random_pixels(std::size_t(width) * height, 3);
    for (auto _ : state) {
        ui::fade_table()[level](pixels.data(), pixels.data() + pixels.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_FadePlain(benchmark::State& state) {
    const int width = width_of(state), height = height_of(state);
    const int level = int(state.range(1));
    std::vector<Pixel16> pixels = random_pixels(std::size_t(width) * height, 3);
    for (auto _ : state) {
        for (Pixel16& p : pixels) {
            Channels c = unpack(p);
            // Green has one bit more than red and blue, hence its lift of 3 against 1. At level 5
            // a white pixel becomes red 7 + 1 + 1 = 9, green 15 + 3 + 3 = 21 and blue 9.
            p = pack({plain_fade_channel(level, c.r, 1), plain_fade_channel(level, c.g, 3),
                      plain_fade_channel(level, c.b, 1)});
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

// Pairs both widths with a sample of levels: 0 is a constant, 5 and 11 use the lift, and the rest
// are sums or differences without it.
void fade_args(benchmark::internal::Benchmark* b) {
    for (int width : {240, 480})
        for (int level : {0, 1, 3, 5, 8, 11, 13, 15})
            b->Args({width, level});
}
BENCHMARK(BM_Fade)->Apply(fade_args);
BENCHMARK(BM_FadePlain)->Apply(fade_args);

// ---- the three-part painter: a 24x24 frame with 8-pixel borders over the whole buffer ----

constexpr int kFrame = 24, kBorder = 8;

template <class Rule>
void BM_Painter(benchmark::State& state) {
    const int width = width_of(state), height = height_of(state);
    auto frame = ui::PixelBuffer16::create(kFrame, kFrame);
    const std::vector<Pixel16> art = random_pixels(kFrame * kFrame, 4);
    // Copied row by row through row(y), so nothing here relies on the frame's rows lying next to
    // each other in memory.
    for (int y = 0; y < kFrame; ++y)
        std::memcpy(frame->row(y), art.data() + y * kFrame, kFrame * sizeof(Pixel16));
    // The frame is handed over to the painter and must not be used through this variable
    // afterwards.
    ui::ThreePartPainter painter(std::move(frame));
    auto target = ui::PixelBuffer16::create(width, height);
    // The canvas gets a plain pointer to the pixels' owner, so `target` has to outlive it.
    ui::PixelCanvas16 canvas{{0, 0}, {width, height}, target.get()};
    for (auto _ : state) {
        // The cuts at 8 and 16 divide the 24-pixel frame into two borders and an 8-pixel middle on
        // each axis; plain_source spells out the same mapping.
        painter.paint(canvas, {0, 0}, {width, height}, {0, 0}, {kBorder, kBorder},
                      {kFrame - kBorder, kFrame - kBorder}, {kFrame, kFrame}, 0, Rule::op());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

// Each destination pixel finds its source pixel on its own.
int plain_source(int t, int length) {
    // Borders map one to one from their own edge, and the middle repeats. With length 240, t = 5
    // gives 5, t = 20 gives 8 + 12 % 8 = 12, and t = 239 gives 23. The length must be at least 16,
    // or the two borders would overlap.
    if (t < kBorder)
        return t;
    if (t >= length - kBorder)
        return kFrame - (length - t);
    return kBorder + (t - kBorder) % (kFrame - 2 * kBorder);
}

// Uses the art of BM_Painter, from seed 4, but repeats the lookup on both axes for every pixel,
// including the row's, which is constant along x.
template <class Rule>
void BM_PainterPlain(benchmark::State& state) {
    const int width = width_of(state), height = height_of(state);
    const std::vector<Pixel16> art = random_pixels(kFrame * kFrame, 4);
    std::vector<Pixel16> target(std::size_t(width) * height);
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Pixel16& d = target[std::size_t(y) * width + x];
                d = Rule::plain(
                    d, art[std::size_t(plain_source(y, height)) * kFrame + plain_source(x, width)]);
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

BENCHMARK(BM_Painter<Keyed>)->Arg(240)->Arg(480);
BENCHMARK(BM_PainterPlain<Keyed>)->Arg(240)->Arg(480);
BENCHMARK(BM_Painter<AddHalf>)->Arg(240)->Arg(480);
BENCHMARK(BM_PainterPlain<AddHalf>)->Arg(240)->Arg(480);
BENCHMARK(BM_Painter<Modulate>)->Arg(240)->Arg(480);
BENCHMARK(BM_PainterPlain<Modulate>)->Arg(240)->Arg(480);

// ---- tile rotations: a whole buffer turned a quarter in 16x16 tiles ----

enum class Turn { cw, ccw, half };

// The turn is fixed at compile time and the preload variant at run time; the result is a pointer
// the benchmark fetches once and calls per tile.
template <Turn T>
ui::TileRoutine routine(bool preload) {
    if constexpr (T == Turn::cw)
        return preload ? &ui::tile::rotate_cw_preload : &ui::tile::rotate_cw;
    else if constexpr (T == Turn::ccw)
        return preload ? &ui::tile::rotate_ccw_preload : &ui::tile::rotate_ccw;
    else
        return preload ? &ui::tile::rotate_180_preload : &ui::tile::rotate_180;
}

// Argument 1: 0 plain variant, 1 preloading variant.
template <Turn T>
void BM_Tiles(benchmark::State& state) {
    const int width = width_of(state), height = height_of(state);
    const std::vector<Pixel16> source = random_pixels(std::size_t(width) * height, 5);
    std::vector<Pixel16> destination(source.size());
    const ui::TileRoutine rotate = routine<T>(state.range(1) != 0);
    // Quarter turns make the destination height x width; a half turn keeps width x height.
    const int out_width = T == Turn::half ? width : height;
    for (auto _ : state) {
        // Both buffer sizes are multiples of 16 in each direction, so the tiles cover them exactly
        // and no partial tile needs handling.
        for (int ty = 0; ty < height; ty += 16)
            for (int tx = 0; tx < width; tx += 16) {
                int ox = 0, oy = 0;
                if constexpr (T == Turn::cw) {
                    // The extra 16 gives the tile's left edge after mirroring: in a 240x320 source
                    // the tile at (0, 0) lands at x = 304, y = 0.
                    ox = height - 16 - ty;
                    oy = tx;
                } else if constexpr (T == Turn::ccw) {
                    ox = ty;
                    // The mirrored axis is now the source's x: with width 240 the tile at (0, 0)
                    // lands at x = 0, y = 224.
                    oy = width - 16 - tx;
                } else {
                    ox = width - 16 - tx;
                    oy = height - 16 - ty;
                }
                // The pointers advance in pixels, but the two strides are in bytes, two per pixel,
                // with the source's first. Swapping them would break the quarter turns, where the
                // row lengths differ.
                rotate(destination.data() + std::size_t(oy) * out_width + ox,
                       source.data() + std::size_t(ty) * width + tx, width * 2, out_width * 2);
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

// Walks the destination in row order and looks up each source pixel. In a quarter turn, one step
// along x moves a whole row in the source, the access pattern that the tiles are compared with.
template <Turn T>
void BM_TilesPlain(benchmark::State& state) {
    const int width = width_of(state), height = height_of(state);
    const std::vector<Pixel16> source = random_pixels(std::size_t(width) * height, 5);
    std::vector<Pixel16> destination(source.size());
    const int out_width = T == Turn::half ? width : height;
    const int out_height = T == Turn::half ? height : width;
    for (auto _ : state) {
        for (int y = 0; y < out_height; ++y)
            for (int x = 0; x < out_width; ++x) {
                int sx = 0, sy = 0;
                if constexpr (T == Turn::cw) {
                    // The inverse of the tile mapping: with a 240x320 source, destination (0, 0)
                    // reads source (0, 319) and destination (319, 0) reads source (0, 0).
                    sx = y;
                    sy = height - 1 - x;
                } else if constexpr (T == Turn::ccw) {
                    sx = width - 1 - y;
                    sy = x;
                } else {
                    sx = width - 1 - x;
                    sy = height - 1 - y;
                }
                destination[std::size_t(y) * out_width + x] = source[std::size_t(sy) * width + sx];
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

// The second argument reaches only BM_Tiles; the plain loop has no preload variant and is
// registered with widths alone.
void tile_args(benchmark::internal::Benchmark* b) {
    for (int width : {240, 480})
        for (int preload : {0, 1})
            b->Args({width, preload});
}
BENCHMARK(BM_Tiles<Turn::cw>)->Apply(tile_args);
BENCHMARK(BM_TilesPlain<Turn::cw>)->Arg(240)->Arg(480);
BENCHMARK(BM_Tiles<Turn::ccw>)->Apply(tile_args);
BENCHMARK(BM_TilesPlain<Turn::ccw>)->Arg(240)->Arg(480);
BENCHMARK(BM_Tiles<Turn::half>)->Apply(tile_args);
BENCHMARK(BM_TilesPlain<Turn::half>)->Arg(240)->Arg(480);

// ---- block copies of a whole buffer; items are pixels, bytes are reported too ----

// Argument 1: the byte offset of the source, to copy from a misaligned block.
void BM_CopyWithPreload(benchmark::State& state) {
    const std::size_t bytes = std::size_t(width_of(state)) * height_of(state) * 2;
    const auto offset = std::size_t(state.range(1));
    // The four spare bytes keep a shifted read inside the source, so the offset may be at most 4.
    // The destination always starts at its first byte.
    std::vector<unsigned char> source(bytes + 4, 7), destination(bytes + 4);
    for (auto _ : state) {
        ui::copy_with_preload(destination.data(), source.data() + offset, bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(bytes / 2));
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}

// The library's copy over the same sizes and source offsets, as the yardstick for
// BM_CopyWithPreload.
void BM_Memcpy(benchmark::State& state) {
    const std::size_t bytes = std::size_t(width_of(state)) * height_of(state) * 2;
    const auto offset = std::size_t(state.range(1));
    std::vector<unsigned char> source(bytes + 4, 7), destination(bytes + 4);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data() + offset, bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(bytes / 2));
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}

void copy_args(benchmark::internal::Benchmark* b) {
    for (int width : {240, 480})
        for (int offset : {0, 1})
            b->Args({width, offset});
}
BENCHMARK(BM_CopyWithPreload)->Apply(copy_args);
BENCHMARK(BM_Memcpy)->Apply(copy_args);

// Argument 1: one word in this many differs from the reference (1: all of them).
void BM_CopyChangedWords(benchmark::State& state) {
    // A 32-bit word holds two pixels, so 240x320 makes 38400 words.
    const std::size_t words = std::size_t(width_of(state)) * height_of(state) / 2;
    const auto every = std::size_t(state.range(1));
    std::vector<std::uint32_t> source(words, 0x12345678u), reference(words, 0x12345678u),
        destination(words);
    // Inverting gives a word that surely differs from the reference. The first word is always
    // changed, and `every` must not be 0 or the loop would not end.
    for (std::size_t i = 0; i < words; i += every)
        source[i] = ~reference[i];
    for (auto _ : state) {
        // The length is passed in blocks of 16 words: 38400 words make 2400 blocks and 153600 make
        // 9600, both without remainder.
        ui::copy_changed_words(destination.data(), source.data(), reference.data(), words / 16);
        benchmark::ClobberMemory();
    }
    // Unchanged words count too, so the rate is for pixels examined, not pixels written.
    state.SetItemsProcessed(state.iterations() * std::int64_t(words * 2));
    state.SetBytesProcessed(state.iterations() * std::int64_t(words * 4));
}

void changed_args(benchmark::internal::Benchmark* b) {
    for (int width : {240, 480})
        for (int every : {1, 16, 1000000})
            b->Args({width, every});
}
BENCHMARK(BM_CopyChangedWords)->Apply(changed_args);

} // namespace

int main(int argc, char** argv) {
    test_support::TempDeviceRoot root;
    // Tying the value to argc keeps it unknown to the compiler; an ordinary run gets 200. It must
    // be set before the benchmarks run, because the modulating operators copy it on first use.
    modulation_factor = argc > 1000 ? 100 : 200;
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows, so whatever is left is a mistake, and
    // the program ends with 1 before measuring anything.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
