#pragma once
// Nine-slice painting: a picture's source rectangle cut into corners copied one to one and edges
// and a centre stretched or tiled, over blits that honour an optional 1-bit mask.
#include "platform/gdi.h"
#include "ui/draw/point.h"

namespace ui {

class PictureRef;

// Blits from a picture's image (and mask) DCs onto a destination DC. With a mask every blit is
// two steps: the mask ORed in (white where opaque), then the image ANDed in (white where
// transparent), so black mask pixels leave the destination as it was.
struct MaskedBlitter {
    HDC dest;
    HDC image;
    HDC mask;  // or none
    DWORD rop; // used without a mask

    void blit(int x, int y, int w, int h, int sx, int sy) const;
    void stretch_blit(int x, int y, int w, int h, int sx, int sy, int sw, int sh) const;
    // Copies of the source rectangle from (x, y) on; the last column and row take the top-left
    // part of the source.
    void tile_blit(int x, int y, int w, int h, int sx, int sy, int sw, int sh) const;
    // Nothing when any size is 0 or less.
    void fill_stretched(int x, int y, int w, int h, int sx, int sy, int sw, int sh) const;
    void fill_tiled(int x, int y, int w, int h, int sx, int sy, int sw, int sh) const;
    // A one-pixel-wide vertical line (x, y) to (x, y + length), end left out, in the colour of
    // image pixel (sx, sy); nothing where the mask pixel is black.
    void draw_line_from_pixel(int x, int y, int length, int sx, int sy) const;
    // (x, y, w, h) filled with the colour of image pixel (sx, sy); nothing where the mask pixel
    // is black.
    void fill_from_pixel(int x, int y, int w, int h, int sx, int sy) const;

private:
    bool opaque_at(int sx, int sy) const;
};

// Draws the picture's geometry into (p, q), q exclusive.
void draw_nine_slice(const MaskedBlitter& blitter, Point p, Point q, const PictureRef& picture);

} // namespace ui
