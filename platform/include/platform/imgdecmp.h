#pragma once
// The image decompressor: turns a picture stream (BMP, PNG, JPEG, GIF) read through a data
// callback into a bitmap.
#include "platform/com.h"
#include "platform/gdi.h"

struct IImageRender; // no renderers are offered; the slot stays null

// Asked for up to `buffer_max` bytes; answers the number delivered, 0 at the end of the data.
using GETIMAGEDATA = DWORD (*)(LPSTR buffer, DWORD buffer_max, LPARAM parameter);
// Called once when decoding is complete.
using PROGRESSFUNC = void (*)(IImageRender* render, BOOL complete, LPARAM parameter);

struct DecompressImageInfo {
    DWORD dwSize;          // sizeof(DecompressImageInfo)
    BYTE* pbBuffer;        // read buffer handed to the data callback
    DWORD dwBufferMax;     // its size
    DWORD dwBufferCurrent; // bytes it holds: the last callback's answer
    HBITMAP* phBM;         // receives the bitmap on success
    IImageRender** ppImageRender;
    int iBitDepth;  // bits per pixel of the bitmap: 16 (5-6-5), 24 or 32; 0: the screen's
    LPARAM lParam;  // passed to both callbacks
    HDC hdc;        // the device the bitmap is for; may be null
    int iScale;     // percent; only 100 (or 0) is offered
    int iMaxWidth;  // larger pictures are refused; 0: 10,000
    int iMaxHeight; // likewise
    GETIMAGEDATA pfnGetData;
    PROGRESSFUNC pfnImageProgress;
    COLORREF crTransparentOverride; // accepted and not used: transparency is dropped
};

// S_OK with *phBM set, or a failure code with *phBM untouched: E_INVALIDARG for a bad structure
// or an unsupported depth or scale, E_FAIL for data that is not a picture this decoder reads,
// is damaged, or is larger than allowed (the last error tells which).
PLATFORM_API HRESULT DecompressImageIndirect(DecompressImageInfo* info);
