#pragma once
// Shared pieces of the drawing tests: a private device root whose settings describe the display,
// DIB sections of any format, and memory DCs over them.
#include "platform/gdi.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gdi_test {

inline void write_settings(const test_support::TempDeviceRoot& root, const std::string& text) {
    std::filesystem::path path = root.path() + "/.talkmesh/settings";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// BITMAPINFO with room for a full colour table or the three masks.
struct DibInfo {
    BITMAPINFOHEADER header{};
    std::uint32_t table[256]{};

    DibInfo(int width, int height, int bits) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = WORD(bits);
        header.biCompression = BI_RGB;
    }
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
    DibInfo& masks(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        header.biCompression = BI_BITFIELDS;
        table[0] = r;
        table[1] = g;
        table[2] = b;
        return *this;
    }
    // Colours as 0x00RRGGBB, the colour table's byte order.
    DibInfo& palette(std::initializer_list<std::uint32_t> colours) {
        int i = 0;
        for (std::uint32_t c : colours)
            table[i++] = c;
        header.biClrUsed = DWORD(colours.size());
        return *this;
    }
};

// A memory DC holding a bitmap; both end with it.
class MemoryCanvas {
public:
    explicit MemoryCanvas(HBITMAP bitmap) : bitmap_(bitmap) {
        dc_ = CreateCompatibleDC(nullptr);
        previous_ = SelectObject(dc_, bitmap_);
    }
    // A top-down DIB section of the given depth (16 bits: 5-6-5).
    static HBITMAP dib(int width, int height, int bits, void** pixels = nullptr) {
        DibInfo info(width, -height, bits);
        if (bits == 16)
            info.masks(0xF800, 0x07E0, 0x001F);
        void* unused = nullptr;
        return CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, pixels ? pixels : &unused,
                                nullptr, 0);
    }
    ~MemoryCanvas() {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    void fill(COLORREF colour) {
        BITMAP info{};
        GetObjectW(bitmap_, sizeof info, &info);
        RECT all{0, 0, info.bmWidth, info.bmHeight};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    // Row by row, one letter per pixel through `legend`, '?' for colours not in it.
    std::vector<std::string> picture(const std::vector<std::pair<char, COLORREF>>& legend) const {
        BITMAP info{};
        GetObjectW(bitmap_, sizeof info, &info);
        std::vector<std::string> rows;
        for (int y = 0; y < info.bmHeight; ++y) {
            std::string row;
            for (int x = 0; x < info.bmWidth; ++x) {
                COLORREF c = GetPixel(dc_, x, y);
                char letter = '?';
                for (const auto& [l, colour] : legend)
                    if (colour == c)
                        letter = l;
                row += letter;
            }
            rows.push_back(row);
        }
        return rows;
    }

private:
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ previous_;
};

} // namespace gdi_test
