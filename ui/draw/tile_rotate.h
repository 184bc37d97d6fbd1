#pragma once
// Rotations of a 16x16 tile of 16-bit pixels. Sources are read as 16 rows of 16 pixels; each
// destination row is written as 8 aligned 32-bit words (pixel 2j first, then 2j + 1), so
// destination rows start on 4-byte boundaries. Strides are in bytes. The preloading variants
// give the same pixels and ask the cache for every source row first.
namespace ui {

using TileRoutine = void (*)(void* destination, const void* source, int source_stride,
                             int destination_stride);

struct TileRoutines {
    TileRoutine tile_rotate_cw;  // dst[y][x] = src[15 - x][y]
    TileRoutine tile_rotate_ccw; // dst[y][x] = src[x][15 - y]
    TileRoutine tile_rotate_180; // dst[y][x] = src[15 - y][15 - x]
};

// The preloading variants for an XScale (class 2), the plain ones for any other class.
TileRoutines select_tile_routines(int processor_class);
// The routines for this processor, chosen on first use; callers keep the pointers, so no tile
// pays for the choice.
const TileRoutines& tile_routines();

namespace tile {
void rotate_cw(void* destination, const void* source, int source_stride, int destination_stride);
void rotate_ccw(void* destination, const void* source, int source_stride, int destination_stride);
void rotate_180(void* destination, const void* source, int source_stride, int destination_stride);
void rotate_cw_preload(void* destination, const void* source, int source_stride,
                       int destination_stride);
void rotate_ccw_preload(void* destination, const void* source, int source_stride,
                        int destination_stride);
void rotate_180_preload(void* destination, const void* source, int source_stride,
                        int destination_stride);
} // namespace tile

} // namespace ui
