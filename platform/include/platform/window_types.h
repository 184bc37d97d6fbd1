#pragma once
// Types shared by the window, message and drawing calls: window handles, points, rectangles and
// the packing helpers for message parameters.
#include "platform/types.h"

using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using ULONG_PTR = std::uintptr_t;
using PVOID = void*;
using ATOM = WORD;
using COLORREF = DWORD;

// Window handles are their own table: below 2^31, with a generation, so a stale one fails cleanly.
using HWND = struct HWND__*;
using HDC = struct HDC__*;
using HBRUSH = struct HBRUSH__*;
using HICON = struct HICON__*;
using HCURSOR = HICON;
using HMENU = struct HMENU__*;

struct POINT {
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;

struct SIZE {
    LONG cx;
    LONG cy;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

#define MAKEWORD(low, high) ((WORD)(((BYTE)((low)&0xFF)) | ((WORD)((BYTE)((high)&0xFF))) << 8))
#define MAKELONG(low, high)                                                                        \
    ((LONG)(((WORD)((low)&0xFFFF)) | ((DWORD)((WORD)((high)&0xFFFF))) << 16))
#define LOWORD(value) ((WORD)(((DWORD_PTR)(value)) & 0xFFFF))
#define HIWORD(value) ((WORD)((((DWORD_PTR)(value)) >> 16) & 0xFFFF))
#define LOBYTE(value) ((BYTE)(((DWORD_PTR)(value)) & 0xFF))
#define MAKEWPARAM(low, high) ((WPARAM)(DWORD)MAKELONG(low, high))
#define MAKELPARAM(low, high) ((LPARAM)(DWORD)MAKELONG(low, high))
#define MAKELRESULT(low, high) ((LRESULT)(DWORD)MAKELONG(low, high))
// Points in message parameters are signed 16-bit values.
#define GET_X_LPARAM(lp) ((int)(SHORT)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(SHORT)HIWORD(lp))

// A resource or class named by a number instead of a text.
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

// ---- rectangles ----
PLATFORM_API BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
PLATFORM_API BOOL SetRectEmpty(LPRECT rect);
PLATFORM_API BOOL CopyRect(LPRECT destination, LPCRECT source);
PLATFORM_API BOOL IsRectEmpty(LPCRECT rect);
PLATFORM_API BOOL EqualRect(LPCRECT a, LPCRECT b);
PLATFORM_API BOOL PtInRect(LPCRECT rect, POINT point);
// Returns FALSE and an empty destination when the rectangles do not overlap.
PLATFORM_API BOOL IntersectRect(LPRECT destination, LPCRECT a, LPCRECT b);
// The smallest rectangle holding both; empty rectangles do not count.
PLATFORM_API BOOL UnionRect(LPRECT destination, LPCRECT a, LPCRECT b);
PLATFORM_API BOOL OffsetRect(LPRECT rect, int dx, int dy);
PLATFORM_API BOOL InflateRect(LPRECT rect, int dx, int dy);
