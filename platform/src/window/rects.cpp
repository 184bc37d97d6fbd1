// Rectangle arithmetic. A rectangle holds its left and top edges, not its right and bottom ones.
#include "platform/window_types.h"

#include <algorithm>

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) {
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT destination, LPCRECT source) {
    if (!destination || !source)
        return FALSE;
    *destination = *source;
    return TRUE;
}

BOOL IsRectEmpty(LPCRECT rect) {
    // Null counts as empty, and so does a rectangle whose edges are the wrong way round.
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}

BOOL EqualRect(LPCRECT a, LPCRECT b) {
    if (!a || !b)
        return FALSE;
    // Edges are compared, so two empty rectangles at different places are not equal.
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(LPCRECT rect, POINT point) {
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
           point.y < rect->bottom;
}

BOOL IntersectRect(LPRECT destination, LPCRECT a, LPCRECT b) {
    if (!destination || !a || !b)
        return FALSE;
    // Built in a local so that `destination` may also be `a` or `b`. (0, 0, 10, 10) and (5, 5, 20,
    // 20) give (5, 5, 10, 10); rectangles that merely touch give equal edges, which is empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *destination = RECT{};
        return FALSE;
    }
    *destination = r;
    return TRUE;
}

BOOL UnionRect(LPRECT destination, LPCRECT a, LPCRECT b) {
    if (!destination || !a || !b)
        return FALSE;
    // An empty rectangle adds nothing; otherwise (0, 0, 0, 0) would stretch the union to the
    // origin.
    if (IsRectEmpty(a)) {
        *destination = IsRectEmpty(b) ? RECT{} : *b;
    } else if (IsRectEmpty(b)) {
        *destination = *a;
    } else {
        *destination = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                            std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(destination);
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    // Both sides move, so the width changes by twice `dx`. Negative values shrink, and too large a
    // shrink crosses the edges, which IsRectEmpty reports as empty.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}
