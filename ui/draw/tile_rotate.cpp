/*
 * Turns 16x16 blocks of 16-bit pixels by a quarter or half turn. Each rotation wraps the source in
 * a reader and gives write_tile a function from destination position to source pixel, so the
 * rotations differ only in that mapping. The preloading variants walk the source rows first and
 * then call the plain rotation. The set to use is picked by processor class once and kept in a
 * static table.
 */
#include "ui/draw/tile_rotate.h"

#include "ui/draw/preload.h"
#include "ui/draw/processor_class.h"

#include <cstdint>
#include <cstring>

namespace ui {
namespace {

constexpr int kSide = 16;

struct Tile {
    const unsigned char* source;
    int source_stride;
    std::uint16_t at(int x, int y) const {
        std::uint16_t pixel;
        // The row is widened before the multiplication, so a negative stride steps backwards
        // correctly, and memcpy puts no alignment demand on the source.
        std::memcpy(&pixel, source + std::ptrdiff_t(y) * source_stride + 2 * x, sizeof pixel);
        return pixel;
    }
};

// Writes dst[y][x] = pick(x, y), two pixels per 32-bit store.
template <class Pick>
void write_tile(void* destination, int destination_stride, Pick pick) {
    // Source and destination must not overlap: pixels stored early would be read back as source
    // for later ones.
    auto* out = static_cast<unsigned char*>(destination);
    for (int y = 0; y < kSide; ++y, out += destination_stride) {
        for (int x = 0; x < kSide; x += 2) {
            const std::uint16_t pair[2] = {pick(x, y), pick(x + 1, y)};
            std::memcpy(out + 2 * x, pair, sizeof pair);
        }
    }
}

// Bottom row first, the order in which the first destination row of rotate_cw reads the source.
void preload_rows_down(const void* source, int source_stride) {
    for (int y = kSide - 1; y >= 0; --y)
        preload(source, std::uintptr_t(std::ptrdiff_t(y) * source_stride));
}

void preload_rows_up(const void* source, int source_stride) {
    for (int y = 0; y < kSide; ++y)
        preload(source, std::uintptr_t(std::ptrdiff_t(y) * source_stride));
}

} // namespace

namespace tile {

// The bottom-left source pixel goes to the top-left corner: for x = 0, y = 0 the mapping reads
// column 0, row 15.
void rotate_cw(void* destination, const void* source, int source_stride, int destination_stride) {
    const Tile tile{static_cast<const unsigned char*>(source), source_stride};
    write_tile(destination, destination_stride,
               [&](int x, int y) { return tile.at(y, kSide - 1 - x); });
}

// The top-right source pixel goes to the top-left corner: x = 0, y = 0 reads column 15, row 0.
void rotate_ccw(void* destination, const void* source, int source_stride, int destination_stride) {
    const Tile tile{static_cast<const unsigned char*>(source), source_stride};
    write_tile(destination, destination_stride,
               [&](int x, int y) { return tile.at(kSide - 1 - y, x); });
}

void rotate_180(void* destination, const void* source, int source_stride, int destination_stride) {
    const Tile tile{static_cast<const unsigned char*>(source), source_stride};
    write_tile(destination, destination_stride,
               [&](int x, int y) { return tile.at(kSide - 1 - x, kSide - 1 - y); });
}

void rotate_cw_preload(void* destination, const void* source, int source_stride,
                       int destination_stride) {
    preload_rows_down(source, source_stride);
    rotate_cw(destination, source, source_stride, destination_stride);
}

void rotate_ccw_preload(void* destination, const void* source, int source_stride,
                        int destination_stride) {
    preload_rows_up(source, source_stride);
    rotate_ccw(destination, source, source_stride, destination_stride);
}

void rotate_180_preload(void* destination, const void* source, int source_stride,
                        int destination_stride) {
    preload_rows_down(source, source_stride);
    rotate_180(destination, source, source_stride, destination_stride);
}

} // namespace tile

TileRoutines select_tile_routines(int processor_class) {
    if (processor_class == kProcessorXScale)
        return {&tile::rotate_cw_preload, &tile::rotate_ccw_preload, &tile::rotate_180_preload};
    return {&tile::rotate_cw, &tile::rotate_ccw, &tile::rotate_180};
}

const TileRoutines& tile_routines() {
    static const TileRoutines routines = select_tile_routines(processor_class());
    return routines;
}

} // namespace ui
