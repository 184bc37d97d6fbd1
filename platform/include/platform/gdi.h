#pragma once
// Software drawing: device contexts over in-memory surfaces, bitmaps and DIB sections, brushes,
// pens, rectangle clipping, blits with raster operations, display information and cursors.
#include "platform/errors.h"
#include "platform/gdi_text.h"
#include "platform/gdi_types.h"
#include "platform/types.h"

// ---- raster operations (the ternary code in bits 16..23 is what counts) ----
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

// ---- device contexts ----
// A window's DC draws into its top-level window's surface, limited to the window's client area;
// with no window, a DC over the whole screen (its size and depth are the device's).
PLATFORM_API HDC GetDC(HWND window);
// Ends a DC from GetDC; 1 on success.
PLATFORM_API int ReleaseDC(HWND window, HDC dc);
PLATFORM_API HDC CreateCompatibleDC(HDC dc);
PLATFORM_API BOOL DeleteDC(HDC dc);
// Returns the object previously selected of the same kind, or null on failure. A bitmap can be
// selected into one memory DC at a time; a window or screen DC takes no bitmap.
PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Fails while the object is selected into a DC.
PLATFORM_API BOOL DeleteObject(HGDIOBJ object);

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_FONT 6
#define OBJ_BITMAP 7
PLATFORM_API HGDIOBJ GetCurrentObject(HDC dc, UINT type);

#define TRANSPARENT 1
#define OPAQUE 2
PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF colour);
PLATFORM_API COLORREF GetTextColor(HDC dc);
PLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF colour);
PLATFORM_API COLORREF GetBkColor(HDC dc);
PLATFORM_API int SetBkMode(HDC dc, int mode);
PLATFORM_API int GetBkMode(HDC dc);

// ---- display information (the device's display, never the desktop's) ----
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90
PLATFORM_API int GetDeviceCaps(HDC dc, int index);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
PLATFORM_API int GetSystemMetrics(int index);

// ---- bitmaps ----
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // negative: rows top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

// For BI_BITFIELDS the three colour masks (red, green, blue) follow the header in bmiColors.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

#define BI_RGB 0u
#define BI_RLE8 1u
#define BI_RLE4 2u
#define BI_BITFIELDS 3u
#define DIB_RGB_COLORS 0u
#define DIB_PAL_COLORS 1u

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits; // a DIB section's pixels; null for other bitmaps
};

// A bitmap in the screen's format (its depth is a device option).
PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A bitmap in the declared format: 1, 4 and 8 bits with a colour table, 16 bits (5-5-5, or the
// masks given with BI_BITFIELDS: 5-6-5 or 5-5-5), 24 and 32 bits; rows bottom-up unless the height
// is negative. `bits` receives the pixels, rows padded to 4 bytes. File sections are not offered.
PLATFORM_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                      HANDLE section, DWORD offset);
// Fills a BITMAP for a bitmap handle, or the LOGFONTW a font was made from; with no buffer
// returns the size needed.
PLATFORM_API int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);

// ---- brushes, pens and fills ----
PLATFORM_API HBRUSH CreateSolidBrush(COLORREF colour);
PLATFORM_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

#define PS_SOLID 0
#define PS_DASH 1
#define PS_NULL 5
// Width 0 and 1 draw one pixel wide (at most 32 wide); styles other than PS_NULL draw solid.
PLATFORM_API HPEN CreatePen(int style, int width, COLORREF colour);
PLATFORM_API BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
// The shared brushes, pens and font above (every new DC holds the font); deleting one does nothing.
// Null for any other index.
PLATFORM_API HGDIOBJ GetStockObject(int index);
// Lines leave out their end point.
PLATFORM_API BOOL LineTo(HDC dc, int x, int y);
PLATFORM_API BOOL Polyline(HDC dc, const POINT* points, int count);

PLATFORM_API COLORREF GetPixel(HDC dc, int x, int y);
PLATFORM_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);

// ---- blits ----
// Pixels whose source lies outside the source bitmap are left alone.
PLATFORM_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                         DWORD rop);
// Nearest neighbour: destination column i takes source column sx + i * sw / width (integer
// division), rows alike. Negative sizes (mirroring) are refused.
PLATFORM_API BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx,
                             int sy, int sw, int sh, DWORD rop);

// ---- rectangle regions and clipping ----
#define RGN_ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
PLATFORM_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
PLATFORM_API HRGN CreateRectRgnIndirect(const RECT* rect);
// Null removes the clip region; the DC keeps a copy of the region.
PLATFORM_API int SelectClipRgn(HDC dc, HRGN region);
PLATFORM_API int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
PLATFORM_API int GetClipBox(HDC dc, LPRECT rect);

// ---- cursors (state only: the current cursor of the process) ----
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)
// Only the system cursors exist: the instance must be null.
PLATFORM_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Programs carry no icon resources here: always null (ERROR_RESOURCE_NAME_NOT_FOUND), which
// window classes accept as "no icon".
PLATFORM_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
#define DI_NORMAL 0x0003u
// Draws an icon at (x, y), stretched to width x height (0 x 0: its own size), its transparent
// parts leaving the DC's pixels. Only DI_NORMAL; `step` and `flicker_brush` must be 0 and null.
PLATFORM_API BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step,
                             HBRUSH flicker_brush, UINT flags);
PLATFORM_API BOOL DestroyIcon(HICON icon);
PLATFORM_API HCURSOR SetCursor(HCURSOR cursor);
PLATFORM_API HCURSOR GetCursor();
