// DIB sections keep their declared format: the pixels a caller reads and writes directly are
// where and as the format says.
#include "gdi_fixture.h"

namespace {

using gdi_test::DibInfo;
using gdi_test::MemoryCanvas;

// A section format and the raw bytes that a red pixel at (1, 0) must leave in its memory. The
// offset counts from the start of the section, so in bottom-up cases it includes the stored bottom
// row.
struct LayoutCase {
    const char* name;
    int bits;
    bool top_down;
    bool masks_565;
    std::size_t offset; // of pixel (1, 0), the top row, in a 3 x 2 picture
    std::vector<std::uint8_t> bytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes.
// It must stay in the namespace of its type.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class GdiDibLayout : public ::testing::TestWithParam<LayoutCase> {
protected:
    test_support::TempDeviceRoot root;
};

// Goes both ways: it writes through the DC and looks in memory, then writes memory and looks
// through the DC.
TEST_P(GdiDibLayout, PixelsLandWhereTheFormatPutsThem) {
    const LayoutCase& c = GetParam();
    // A negative height asks for a top-down section.
    DibInfo info(3, c.top_down ? -2 : 2, c.bits);
    if (c.masks_565)
        info.masks(0xF800, 0x07E0, 0x001F);
    // Red is entry 1, which is why the palette cases expect index 1 in their bytes.
    if (c.bits <= 8)
        info.palette({0x000000, 0xFF0000, 0x00FF00});
    // The memory belongs to the bitmap, so this pointer is only good while the bitmap exists.
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, &pixels, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(pixels, nullptr);
    MemoryCanvas canvas(bitmap);
    // Red is in every palette here, and every format holds it exactly.
    EXPECT_EQ(SetPixel(canvas.dc(), 1, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
    const auto* memory = static_cast<const std::uint8_t*>(pixels);
    // A copy, taken before the fill below overwrites the same bytes.
    std::vector<std::uint8_t> written(memory + c.offset, memory + c.offset + c.bytes.size());
    EXPECT_EQ(written, c.bytes);
    EXPECT_EQ(GetPixel(canvas.dc(), 1, 0), RGB(255, 0, 0));
    // At 4 bits and 1 bit this neighbour shares a byte with the pixel just written, so it shows
    // that the write left the other bits alone.
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(0, 0, 0));
    // A write straight into the memory is what the DC reads.
    auto* writable = static_cast<std::uint8_t*>(pixels);
    std::fill(writable + c.offset, writable + c.offset + c.bytes.size(), std::uint8_t(0));
    EXPECT_EQ(GetPixel(canvas.dc(), 1, 0), RGB(0, 0, 0));
}

// Rows are padded to four bytes. Three 24-bit pixels take 9 bytes, padded to 12, so in a bottom-up
// section the top row starts at 12 and its pixel 1 at 15. At 4 bits, pixel 1 is the low nibble of
// byte 0; at 1 bit it is the second highest bit, 0x40.
INSTANTIATE_TEST_SUITE_P(
    Formats, GdiDibLayout,
    ::testing::Values(LayoutCase{"Bits32TopDown", 32, true, false, 4, {0x00, 0x00, 0xFF, 0x00}},
                      LayoutCase{
                          "Bits32BottomUp", 32, false, false, 12 + 4, {0x00, 0x00, 0xFF, 0x00}},
                      LayoutCase{"Bits24TopDown", 24, true, false, 3, {0x00, 0x00, 0xFF}},
                      LayoutCase{"Bits24BottomUp", 24, false, false, 12 + 3, {0x00, 0x00, 0xFF}},
                      LayoutCase{"Bits16Masks565", 16, true, true, 2, {0x00, 0xF8}},
                      LayoutCase{"Bits16Plain555", 16, true, false, 2, {0x00, 0x7C}},
                      LayoutCase{"Bits16BottomUp", 16, false, true, 8 + 2, {0x00, 0xF8}},
                      LayoutCase{"Bits8", 8, true, false, 1, {0x01}},
                      LayoutCase{"Bits4", 4, true, false, 0, {0x01}},
                      LayoutCase{"Bits1BottomUp", 1, false, false, 4, {0x40}}),
    [](const auto& info) { return std::string(info.param.name); });

class GdiDib : public ::testing::Test {
protected:
    test_support::TempDeviceRoot root;
};

// For the second colour, 0x84 keeps 16 of 31 and widens to 16 << 3 | 16 >> 2 = 0x84. 0x82 keeps 32
// of 63 and widens to 0x82, while 0x07 loses all its set bits and becomes 0.
TEST_F(GdiDib, SixteenBitsWidenFullScaleToFullScale) {
    MemoryCanvas canvas(MemoryCanvas::dib(2, 1, 16));
    EXPECT_EQ(SetPixel(canvas.dc(), 0, 0, RGB(255, 255, 255)), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(255, 255, 255));
    // Channels are cut to 5-6-5 and widened back by repeating their high bits.
    EXPECT_EQ(SetPixel(canvas.dc(), 1, 0, RGB(0x84, 0x82, 0x07)), RGB(0x84, 0x82, 0x00));
}

TEST_F(GdiDib, PalettePixelsTakeTheNearestColour) {
    DibInfo info(2, -1, 8);
    info.palette({0x000000, 0xFF0000, 0x0000FF});
    void* pixels = nullptr;
    MemoryCanvas canvas(
        CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, &pixels, nullptr, 0));
    // Red differs by 55, 10 and 10 and black by 200, 10 and 10, so entry 1 wins. SetPixel answers
    // the colour that was stored, not the one asked for.
    EXPECT_EQ(SetPixel(canvas.dc(), 0, 0, RGB(200, 10, 10)), RGB(255, 0, 0));
    EXPECT_EQ(static_cast<std::uint8_t*>(pixels)[0], 1);
}

struct RefusedCase {
    const char* name;
    LONG width, height;
    WORD planes, bits;
    DWORD compression;
    UINT usage;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class GdiDibRefused : public ::testing::TestWithParam<RefusedCase> {
protected:
    test_support::TempDeviceRoot root;
};

TEST_P(GdiDibRefused, CreationFailsWithoutPixels) {
    const RefusedCase& c = GetParam();
    DibInfo info(c.width, c.height, c.bits);
    // These fields are set after the constructor so that a case can hold values that do not go
    // together.
    info.header.biPlanes = c.planes;
    info.header.biCompression = c.compression;
    // The table is filled in every case, but only the bit-field format takes these entries as
    // masks. 0xF0F0 has two runs of ones.
    info.table[0] = 0xF0F0; // masks that are not contiguous, for BI_BITFIELDS
    info.table[1] = 0x0F00;
    info.table[2] = 0x000F;
    // Starts as a non-null value, so the null check below proves that the failed call cleared it.
    void* pixels = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, info.info(), c.usage, &pixels, nullptr, 0), nullptr);
    EXPECT_EQ(pixels, nullptr);
}

// Each case departs from a usable request in one respect; the compressed one, for example, has the
// 8 bits that its format needs. 20000 x 20000 x 4 is 1.6 billion bytes, which still fits in 32
// signed bits, so that case needs a real size limit and not just an overflow check.
INSTANTIATE_TEST_SUITE_P(
    Cases, GdiDibRefused,
    ::testing::Values(
        RefusedCase{"ZeroWidth", 0, 4, 1, 32, BI_RGB, DIB_RGB_COLORS},
        RefusedCase{"ZeroHeight", 4, 0, 1, 32, BI_RGB, DIB_RGB_COLORS},
        RefusedCase{"TwoPlanes", 4, 4, 2, 32, BI_RGB, DIB_RGB_COLORS},
        RefusedCase{"SevenBits", 4, 4, 1, 7, BI_RGB, DIB_RGB_COLORS},
        RefusedCase{"Compressed", 4, 4, 1, 8, BI_RLE8, DIB_RGB_COLORS},
        RefusedCase{"PaletteIndexes", 4, 4, 1, 8, BI_RGB, DIB_PAL_COLORS},
        RefusedCase{"BrokenMasks", 4, 4, 1, 16, BI_BITFIELDS, DIB_RGB_COLORS},
        // Width x height x 4 would not fit: refused before any allocation.
        RefusedCase{"Enormous", 0x7FFFFFFF, 0x7FFFFFFF, 1, 32, BI_RGB, DIB_RGB_COLORS},
        RefusedCase{"LargerThanAllowed", 20000, 20000, 1, 32, BI_RGB, DIB_RGB_COLORS}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
