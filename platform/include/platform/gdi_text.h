#pragma once
// Fonts and text: logical fonts matched to installed faces, single- and multi-line text drawing,
// measuring and metrics. Text is drawn in the DC's text colour; with the background mode OPAQUE
// each line's cell is filled with the background colour first.
//
// Heights follow the handheld's sign convention: a negative lfHeight is the character height
// (the em square) in pixels, a positive one the cell height (ascent + descent), 0 the default
// character height of 12 pixels. Missing faces (such as "Tahoma") map to an installed sans face.
//
// The reserved face name "TalkmeshTestFixed" selects a built-in font that needs no installed
// files, so tests can measure exactly: cell height H = |lfHeight| (12 for 0), no internal
// leading, ascent H - H / 4, descent H / 4, every character advances max(1, H / 2) pixels and is
// drawn as a solid block one pixel narrower than its advance from the cell's top to the
// baseline; the space and control characters draw nothing (control characters do not advance).
#include "platform/gdi_types.h"
#include "platform/types.h"

#define LF_FACESIZE 32
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// Weights of 600 and more are bold; width, escapement, orientation, charset and precisions are
// accepted and not used. NONANTIALIASED_QUALITY draws without grey levels. Null when the
// description is refused (no description, a face name without terminator in its 32 characters,
// a height beyond +-4096).
PLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW* font);

#define DT_TOP 0x0000u
#define DT_LEFT 0x0000u
#define DT_CENTER 0x0001u
#define DT_RIGHT 0x0002u
#define DT_VCENTER 0x0004u
#define DT_BOTTOM 0x0008u
#define DT_WORDBREAK 0x0010u
#define DT_SINGLELINE 0x0020u
#define DT_NOCLIP 0x0100u
#define DT_CALCRECT 0x0400u
#define DT_NOPREFIX 0x0800u
#define DT_END_ELLIPSIS 0x8000u

// Draws `count` characters (-1: up to the terminator) into the rectangle, clipped to it unless
// DT_NOCLIP. Without DT_SINGLELINE line feeds (LF, CR or CR LF) start new lines, and DT_WORDBREAK
// also breaks lines at spaces to fit the width (a word wider than the line stands alone).
// DT_VCENTER and DT_BOTTOM apply to single lines only. DT_END_ELLIPSIS shortens a line that is too
// wide to its longest prefix that fits with U+2026 after it. The ampersand is drawn as it is.
// DT_CALCRECT draws nothing and sets the rectangle's right edge to its left plus the widest line
// and its bottom to its top plus the height. Returns the height of the text (measured from the
// rectangle's top when aligned to the centre or bottom), 0 on failure.
PLATFORM_API int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
// The width of the characters on one line, and the font's cell height.
PLATFORM_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
PLATFORM_API BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
