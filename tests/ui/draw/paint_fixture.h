#pragma once
// Shared pieces of the painting tests: a private device root at a chosen screen depth, picture
// files written into it, and a back buffer in the screen's format to paint on and read back.
#include "platform/gdi.h"
#include "tests/platform/bmp_builder.h"
#include "tests/support/temp_device_root.h"
#include "ui/draw/canvas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace paint_test {

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF,
                        kBlack = 0x000000, kYellow = 0xFFFF00, kCyan = 0x00FFFF,
                        kMagenta = 0xFF00FF;

inline COLORREF colorref(std::uint32_t rgb) {
    return RGB(rgb >> 16, rgb >> 8, rgb);
}

// A device root whose display has the given depth.
class DepthRoot {
public:
    explicit DepthRoot(int depth) : depth_(depth) {
        std::filesystem::path settings = root_.path() + "/.talkmesh/settings";
        std::filesystem::create_directories(settings.parent_path());
        std::ofstream(settings) << "depth=" << depth << "\n";
    }
    int depth() const { return depth_; }
    const test_support::TempDeviceRoot& root() const { return root_; }

    // Writes a file at a handheld path such as "\\skins\\a.bmp".
    void write(const std::string& handheld, const std::vector<std::uint8_t>& bytes) const {
        std::filesystem::path host = root_.host_path(handheld);
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void remove(const std::string& handheld) const {
        std::filesystem::remove(root_.host_path(handheld));
    }
    // A 24-bit picture from rows of letters (see letter_colour).
    void write_picture(const std::string& handheld, const std::vector<std::string>& rows) const {
        write(handheld,
              picture_files::bmp24(int(rows[0].size()), int(rows.size()), [&](int x, int y) {
                  return letter_colour(rows[std::size_t(y)][std::size_t(x)]);
              }));
    }

    static std::uint32_t letter_colour(char c) {
        switch (c) {
        case 'R':
            return kRed;
        case 'G':
            return kGreen;
        case 'B':
            return kBlue;
        case 'W':
            return kWhite;
        case 'Y':
            return kYellow;
        case 'C':
            return kCyan;
        case 'M':
            return kMagenta;
        default:
            return kBlack;
        }
    }

private:
    test_support::TempDeviceRoot root_;
    int depth_;
};

// A back buffer compatible with the screen, selected into a memory DC.
class BackBuffer {
public:
    BackBuffer(int width, int height) : width_(width), height_(height) {
        HDC screen = GetDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(screen, width, height);
        dc_ = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~BackBuffer() {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    HDC dc() const { return dc_; }
    void fill(std::uint32_t rgb) {
        SelectClipRgn(dc_, nullptr);
        RECT all{0, 0, width_, height_};
        HBRUSH brush = CreateSolidBrush(colorref(rgb));
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    std::uint32_t at(int x, int y) const {
        SelectClipRgn(dc_, nullptr);
        COLORREF c = GetPixel(dc_, x, y);
        return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
               GetBValue(c);
    }
    // Rows of letters, '?' for colours without one; the DC's clip is removed first.
    std::vector<std::string> picture() const {
        static const std::pair<char, std::uint32_t> legend[] = {
            {'.', kBlack}, {'R', kRed},    {'G', kGreen}, {'B', kBlue},
            {'W', kWhite}, {'Y', kYellow}, {'C', kCyan},  {'M', kMagenta}};
        std::vector<std::string> rows;
        for (int y = 0; y < height_; ++y) {
            std::string row;
            for (int x = 0; x < width_; ++x) {
                std::uint32_t c = at(x, y);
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
    int width_, height_;
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ previous_;
};

} // namespace paint_test
