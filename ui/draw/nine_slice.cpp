/*
 * Paints a picture's nine parts into a destination rectangle. draw_nine_slice takes the border
 * sizes from the picture, shrinks them to fit, copies the corners, then fills the edges and centre
 * through MaskedBlitter. Parts whose source is a single pixel of 1x art take a shortcut that
 * paints solid colour read from the image, so rop plays no part there.
 */
#include "ui/draw/nine_slice.h"

#include "ui/draw/bitmap_rep.h"
#include "ui/draw/picture_ref.h"

#include <algorithm>

namespace ui {

bool MaskedBlitter::opaque_at(int sx, int sy) const {
    return !mask || GetPixel(mask, sx, sy) != 0;
}

void MaskedBlitter::blit(int x, int y, int w, int h, int sx, int sy) const {
    if (mask) {
        // The order matters: the OR turns opaque pixels white so that the AND can then put the
        // image colour there. The other way round, the OR would leave them white.
        BitBlt(dest, x, y, w, h, mask, sx, sy, SRCPAINT);
        BitBlt(dest, x, y, w, h, image, sx, sy, SRCAND);
    } else {
        BitBlt(dest, x, y, w, h, image, sx, sy, rop);
    }
}

void MaskedBlitter::stretch_blit(int x, int y, int w, int h, int sx, int sy, int sw, int sh) const {
    if (mask) {
        StretchBlt(dest, x, y, w, h, mask, sx, sy, sw, sh, SRCPAINT);
        StretchBlt(dest, x, y, w, h, image, sx, sy, sw, sh, SRCAND);
    } else {
        StretchBlt(dest, x, y, w, h, image, sx, sy, sw, sh, rop);
    }
}

void MaskedBlitter::tile_blit(int x, int y, int w, int h, int sx, int sy, int sw, int sh) const {
    // A source size of 0 would keep the loops below from advancing. With w = 10 and sw = 4, copies
    // start at 0, 4 and 8, with widths 4, 4 and 2.
    if (w < 1 || h < 1 || sw < 1 || sh < 1)
        return;
    for (int cx = 0; cx < w; cx += sw)
        for (int cy = 0; cy < h; cy += sh)
            blit(x + cx, y + cy, std::min(sw, w - cx), std::min(sh, h - cy), sx, sy);
}

void MaskedBlitter::fill_stretched(int x, int y, int w, int h, int sx, int sy, int sw,
                                   int sh) const {
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return;
    stretch_blit(x, y, w, h, sx, sy, sw, sh);
}

void MaskedBlitter::fill_tiled(int x, int y, int w, int h, int sx, int sy, int sw, int sh) const {
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return;
    tile_blit(x, y, w, h, sx, sy, sw, sh);
}

void MaskedBlitter::draw_line_from_pixel(int x, int y, int length, int sx, int sy) const {
    // The same test as fill_from_pixel: any mask pixel that is not black is opaque.
    if (length <= 0 || !opaque_at(sx, sy))
        return;
    COLORREF colour = GetPixel(image, sx, sy);
    if (colour == CLR_INVALID)
        return;
    HPEN pen = CreatePen(PS_SOLID, 0, colour);
    HGDIOBJ previous = SelectObject(dest, pen);
    // Polyline leaves out the last point, so y = 10 and length = 5 paint rows 10 to 14.
    POINT line[2] = {{x, y}, {x, y + length}};
    Polyline(dest, line, 2);
    // The pen has to be out of the DC before it can be deleted.
    SelectObject(dest, previous);
    DeleteObject(pen);
}

void MaskedBlitter::fill_from_pixel(int x, int y, int w, int h, int sx, int sy) const {
    if (!opaque_at(sx, sy))
        return;
    COLORREF colour = GetPixel(image, sx, sy);
    if (colour == CLR_INVALID)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rect{x, y, x + w, y + h};
    FillRect(dest, &rect, brush);
    DeleteObject(brush);
}

namespace {

// Borders wider than the destination give up space, the start border the smaller half; a
// negative result passes its shortfall to the other border.
void shrink_borders(int& start, int& end, int room) {
    // t is the overlap. Borders 3 and 10 in a room of 4 overlap by 9 and become -1 and 5, then 0
    // and 4. Whenever borders shrink, their sum ends up equal to room.
    int t = start + end - room;
    if (t <= 0)
        return;
    start -= t / 2;
    end -= (t + 1) / 2;
    if (start < 0) {
        end += start;
        start = 0;
    }
    if (end < 0) {
        start += end;
        end = 0;
    }
}

} // namespace

void draw_nine_slice(const MaskedBlitter& b, Point p, Point q, const PictureRef& picture) {
    const Point smin = picture.source_min(), imin = picture.inner_min(), imax = picture.inner_max(),
                smax = picture.source_max();
    int L = imin.x - smin.x, R = smax.x - imax.x, T = imin.y - smin.y, B = smax.y - imax.y;
    // The middle sizes come from the unshrunk source, so a small destination does not change them.
    const int MW = imax.x - imin.x, MH = imax.y - imin.y;
    const int DW = q.x - p.x, DH = q.y - p.y;
    const BitmapRep* rep = picture.bitmap();
    const int s = rep ? rep->scale() : 1;

    shrink_borders(L, R, DW);
    shrink_borders(T, B, DH);

    if (L > 0 && T > 0)
        b.blit(p.x, p.y, L, T, smin.x, smin.y);
    // Corners are anchored at the outer edges of source and destination, so a shrunk border loses
    // its inner part.
    if (R > 0 && T > 0)
        b.blit(q.x - R, p.y, R, T, smax.x - R, smin.y);
    if (L > 0 && B > 0)
        b.blit(p.x, q.y - B, L, B, smin.x, smax.y - B);
    if (R > 0 && B > 0)
        b.blit(q.x - R, q.y - B, R, B, smax.x - R, smax.y - B);

    // Neither can be negative, since the shrunk borders fit; each is 0 when its pair of borders
    // had to shrink.
    const int W = DW - L - R, H = DH - T - B;
    auto fill = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
        if (picture.stretch())
            b.fill_stretched(x, y, w, h, sx, sy, sw, sh);
        else
            b.fill_tiled(x, y, w, h, sx, sy, sw, sh);
    };

    // A source part exactly s pixels thick is one pixel of 1x art: drawn as s lines or rows,
    // line i in the colour of source pixel i (pre-scaled art may differ across them).
    if (L == s && MH == s)
        for (int i = 0; i < s; ++i)
            b.draw_line_from_pixel(p.x + i, p.y + T, H, smin.x + i, smin.y + T);
    else
        fill(p.x, p.y + T, L, H, smin.x, smin.y + T, L, MH);

    // T shrinks only when H becomes 0, so smin.y + T is still the inner top whenever this edge has
    // any height.
    if (R == s && MH == s)
        for (int i = 0; i < s; ++i)
            b.draw_line_from_pixel(q.x - R + i, p.y + T, H, smax.x - R + i, smin.y + T);
    else
        fill(q.x - R, p.y + T, R, H, smax.x - R, smin.y + T, R, MH);

    // At s = 2 this paints two rows, each one pixel high, coloured from source rows smin.y and
    // smin.y + 1.
    if (MW == s && T == s)
        for (int i = 0; i < s; ++i)
            b.fill_from_pixel(p.x + L, p.y + i, W, 1, smin.x + L, smin.y + i);
    else
        fill(p.x + L, p.y, W, T, smin.x + L, smin.y, MW, T);

    if (MW == s && B == s)
        for (int i = 0; i < s; ++i)
            b.fill_from_pixel(p.x + L, q.y - B + i, W, 1, smin.x + L, smax.y - B + i);
    else
        fill(p.x + L, q.y - B, W, B, smin.x + L, smax.y - B, MW, B);

    // Unlike the edges, an s by s centre is filled with one colour, that of its top-left pixel.
    if (MW == s && MH == s)
        b.fill_from_pixel(p.x + L, p.y + T, W, H, imin.x, imin.y);
    else
        fill(p.x + L, p.y + T, W, H, imin.x, imin.y, MW, MH);
}

} // namespace ui
