// The tile rotations, both variants, against a plain rotation of random tiles.
#include "ui/draw/processor_class.h"
#include "ui/draw/tile_rotate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kSide = 16;

// One turn: its two routines must give identical pixels, and source_of is the independent answer
// both are compared with.
struct Rotation {
    const char* what;
    ui::TileRoutine plain;
    ui::TileRoutine preload;
    // Works backwards, from a destination pixel to the source pixel it shows. For the clockwise
    // turn (0, 0) comes from (0, 15), the bottom-left corner, and (15, 0) from (0, 0).
    std::function<std::pair<int, int>(int x, int y)> source_of; // (column, row) of src
};

const Rotation kRotations[] = {
    {"clockwise", &ui::tile::rotate_cw, &ui::tile::rotate_cw_preload,
     [](int x, int y) {
         return std::pair{y, kSide - 1 - x};
     }},
    {"counter-clockwise", &ui::tile::rotate_ccw, &ui::tile::rotate_ccw_preload,
     [](int x, int y) {
         return std::pair{kSide - 1 - y, x};
     }},
    {"half turn", &ui::tile::rotate_180, &ui::tile::rotate_180_preload,
     [](int x, int y) {
         return std::pair{kSide - 1 - x, kSide - 1 - y};
     }},
};

// Unequal strides on the two sides catch a routine that mixes them up or steps by the tile's
// width.
TEST(TileRotate, BothVariantsMatchAPlainRotationOfRandomTiles) {
    // The fixed seed makes a failing trial come back on the next run.
    std::mt19937 random(30);
    // Source rows of 21 pixels (an odd stride), destination rows of 18 (whole words).
    constexpr int kSourceStride = 42, kDestinationStride = 36;
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<std::uint16_t> source(kSourceStride / 2 * kSide);
        for (auto& p : source)
            p = std::uint16_t(random());
        for (const Rotation& r : kRotations) {
            for (ui::TileRoutine routine : {r.plain, r.preload}) {
                // Allocating words gives the destination 4-byte alignment, and either half of a
                // word reads as 0xBEEF.
                std::vector<std::uint32_t> words(kDestinationStride / 4 * kSide, 0xBEEFBEEF);
                auto* destination = reinterpret_cast<std::uint16_t*>(words.data());
                routine(destination, source.data(), kSourceStride, kDestinationStride);
                for (int y = 0; y < kSide; ++y) {
                    // Looks at the two padding pixels after each row too; they must keep their
                    // fill.
                    for (int x = 0; x < kSide + 2; ++x) {
                        std::uint16_t got = destination[y * kDestinationStride / 2 + x];
                        if (x >= kSide) {
                            ASSERT_EQ(got, 0xBEEF) << r.what << ": wrote past row " << y;
                            continue;
                        }
                        auto [sx, sy] = r.source_of(x, y);
                        ASSERT_EQ(got, source[std::size_t(sy * kSourceStride / 2 + sx)])
                            << r.what << " at " << x << "," << y
                            << (routine == r.plain ? " (plain)" : " (preload)");
                    }
                }
            }
        }
    }
}

// Names the corners outright, so a wrong direction in the source_of formulas could not go
// unnoticed. The fourth corner stays 0, and the three marks differ, so destination[0] tells which
// corner arrived there.
TEST(TileRotate, CornersLandWhereEachTurnPutsThem) {
    std::vector<std::uint16_t> source(kSide * kSide, 0);
    source[15 * kSide + 0] = 1;  // bottom-left
    source[0 * kSide + 15] = 2;  // top-right
    source[15 * kSide + 15] = 3; // bottom-right
    std::vector<std::uint16_t> destination(kSide * kSide);
    // Each call writes the whole tile, so one destination serves all three turns; a row is 2 * 16
    // = 32 bytes.
    ui::tile::rotate_cw(destination.data(), source.data(), 2 * kSide, 2 * kSide);
    EXPECT_EQ(destination[0], 1);
    ui::tile::rotate_ccw(destination.data(), source.data(), 2 * kSide, 2 * kSide);
    EXPECT_EQ(destination[0], 2);
    ui::tile::rotate_180(destination.data(), source.data(), 2 * kSide, 2 * kSide);
    EXPECT_EQ(destination[0], 3);
}

// Takes the processor class as an argument, so both choices can be checked on a machine of either
// kind.
TEST(TileRotate, OnlyAnXScaleGetsThePreloadingVariants) {
    for (int processor = 0; processor <= 2; ++processor) {
        ui::TileRoutines routines = ui::select_tile_routines(processor);
        const bool preload = processor == ui::kProcessorXScale;
        EXPECT_EQ(routines.tile_rotate_cw,
                  preload ? &ui::tile::rotate_cw_preload : &ui::tile::rotate_cw);
        EXPECT_EQ(routines.tile_rotate_ccw,
                  preload ? &ui::tile::rotate_ccw_preload : &ui::tile::rotate_ccw);
        EXPECT_EQ(routines.tile_rotate_180,
                  preload ? &ui::tile::rotate_180_preload : &ui::tile::rotate_180);
    }
    // This machine's probe finds no XScale.
    EXPECT_EQ(ui::tile_routines().tile_rotate_cw, &ui::tile::rotate_cw);
}

// The pairs show which bits count: 0x69052000 and 0x69052FFF differ only in the low 12 bits and
// share class 2, while 0x69054000 falls outside it. Ids that match no known pattern, zero
// included, give 0.
TEST(ProcessorClass, ComesFromTheMainIdRegister) {
    const struct {
        std::uint32_t id;
        int expected;
    } cases[] = {
        {0x69052000, 2}, {0x69052FFF, 2}, {0x69054000, 0}, {0x69010000, 1},
        {0x6901B110, 1}, {0x41129200, 0}, {0x00000000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::processor_class_for_id(c.id), c.expected) << std::hex << c.id;
    // Without SetKMode (this platform's coredll.dll) there is no probe.
    EXPECT_EQ(ui::processor_class(), 0);
}

} // namespace
