// The image decompressor: BMP files of every layout our reader takes, PNG and GIF through
// stb_image, damaged data refused, and the call's own rules.
#include "bmp_builder.h"
#include "gdi_fixture.h"
#include "platform/imgdecmp.h"

namespace {

using gdi_test::write_settings;
using picture_files::Bmp;

// The channels used here are all 0 or 255, so cutting a colour to 5 or 6 bits and widening it back
// gives the same value. That lets one expected picture serve for every output depth.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF,
                        kBlack = 0x000000, kYellow = 0xFFFF00;

struct Stream {
    const std::vector<std::uint8_t>* bytes;
    std::size_t position = 0;
    // The addition in read_stream is skipped for an answer of zero, so the end of the data is
    // still reported truthfully.
    DWORD lie = 0; // added to every answer, to test a misbehaving callback
};

// Hands out the next bytes of the vector, as many as fit in max, and answers 0 once everything has
// been given. The position moves by the true count even when the answer is altered.
DWORD read_stream(LPSTR buffer, DWORD max, LPARAM parameter) {
    auto* stream = reinterpret_cast<Stream*>(parameter);
    // The position never passes the size, so the subtraction cannot wrap. The template argument is
    // spelled out because DWORD and size_t may be different types.
    std::size_t n = std::min<std::size_t>(max, stream->bytes->size() - stream->position);
    if (n > 0)
        std::memcpy(buffer, stream->bytes->data() + stream->position, n);
    stream->position += n;
    return DWORD(n) + (n ? stream->lie : 0);
}

// Owns the bitmap that a decode produced and deletes it at scope end, also when an ASSERT leaves
// the test early. It is passed by reference, because a copy would delete the same handle twice.
struct Decode {
    HRESULT result = E_FAIL;
    HBITMAP bitmap = nullptr;
    ~Decode() {
        if (bitmap)
            DeleteObject(bitmap);
    }
};

// Runs one decompression over bytes held in memory and leaves the result and bitmap in out. The
// defaults describe an ordinary call; tests change the depth, the read buffer size, the callback's
// lie or the width limit. The buffer and stream live only until this function returns.
void decode(Decode& out, const std::vector<std::uint8_t>& bytes, int depth = 32,
            DWORD buffer_size = 4096, DWORD lie = 0, int max_width = 10000) {
    std::vector<BYTE> buffer(buffer_size);
    Stream stream{&bytes, 0, lie};
    DecompressImageInfo info{};
    info.dwSize = sizeof info;
    info.pbBuffer = buffer.data();
    info.dwBufferMax = buffer_size;
    // The handle goes straight into the owner, so whatever the call stores there is deleted with
    // out.
    info.phBM = &out.bitmap;
    info.iBitDepth = depth;
    info.lParam = reinterpret_cast<LPARAM>(&stream);
    info.iScale = 100;
    // The default limit of 10000 is what the WiderThanAllowed case exceeds by one.
    info.iMaxWidth = max_width;
    info.iMaxHeight = 10000;
    info.pfnGetData = read_stream;
    info.crTransparentOverride = 0xFFFFFFFF;
    out.result = DecompressImageIndirect(&info);
}

// The decoded pixels as 0x00RRGGBB, top row first.
std::vector<std::uint32_t> pixels_of(HBITMAP bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    HDC dc = CreateCompatibleDC(nullptr);
    // GetPixel reads through a DC, so the bitmap has to be selected into one first.
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            // A COLORREF holds red in its low byte, the reverse of the constants above. Pure red
            // is read as 0x0000FF and stored as 0xFF0000.
            out.push_back((std::uint32_t(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c));
        }
    // The bitmap is taken out of the DC before the DC goes, since the caller still owns it and
    // deletes it later.
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

// A 3 x 2 picture: red green blue over white black yellow.
const std::vector<std::uint32_t> kSix = {kRed, kGreen, kBlue, kWhite, kBlack, kYellow};
// Same colours as kSix in another order, so using a position as an index would show up. Entry 0 is
// black, which is the colour expected for pixels that run-length data skips.
const std::vector<std::uint32_t> kSixPalette = {kBlack, kRed, kGreen, kBlue, kWhite, kYellow};

std::uint32_t six_index(int x, int y) {
    // Pixel (1, 1) is position 1 * 3 + 1 = 4, whose index is 0, and palette entry 0 is black like
    // kSix[4].
    const std::uint32_t indexes[] = {1, 2, 3, 4, 0, 5};
    return indexes[y * 3 + x];
}

// Packs a colour into 16 bits by keeping the high bits of each channel. Red and blue share the
// width rb, and blue sits at bit 0. Yellow with 5, 6, 11, 5 gives 31 << 11 | 63 << 5 = 0xFFE0.
std::uint32_t pack(std::uint32_t colour, int rb, int gb, int rs, int gs) {
    std::uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    return ((r >> (8 - rb)) << rs) | ((g >> (8 - gb)) << gs) | (b >> (8 - rb));
}

struct FormatCase {
    const char* name;
    std::function<Bmp()> make;
};

// The base picture that the format cases vary. Up to 8 bits the value function answers palette
// indexes, above that whole 0x00RRGGBB colours. A 16-bit case therefore has to replace the value
// function with one that packs.
Bmp six(int bits) {
    Bmp bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.bits = bits;
    if (bits <= 8) {
        bmp.palette = kSixPalette;
        bmp.value = six_index;
    } else {
        bmp.value = [](int x, int y) { return kSix[std::size_t(y * 3 + x)]; };
    }
    return bmp;
}

// Each entry changes how the same six pixels are stored, never what they show. The test parameter
// is an index into this table, so a new layout only needs a new entry.
const FormatCase kFormats[] = {
    {"Bits4", [] { return six(4); }},
    {"Bits8", [] { return six(8); }},
    {"Bits24", [] { return six(24); }},
    {"Bits32", [] { return six(32); }},
    {"Bits24TopDown",
     [] {
         Bmp b = six(24);
         b.top_down = true;
         return b;
     }},
    {"Bits16Plain555",
     [] {
         Bmp b = six(16);
         // Without masks, 16 bits mean 5-5-5 with the top bit unused: red becomes 31 << 10 =
         // 0x7C00.
         b.value = [](int x, int y) { return pack(kSix[std::size_t(y * 3 + x)], 5, 5, 10, 5); };
         return b;
     }},
    {"Bits16Masks565",
     [] {
         Bmp b = six(16);
         b.masks = {0xF800, 0x07E0, 0x001F};
         b.value = [](int x, int y) { return pack(kSix[std::size_t(y * 3 + x)], 5, 6, 11, 5); };
         return b;
     }},
    {"Bits32Masks",
     [] {
         Bmp b = six(32);
         b.masks = {0x0000FF00, 0x00FF0000, 0xFF000000}; // B G R A byte order
         b.value = [](int x, int y) {
             std::uint32_t c = kSix[std::size_t(y * 3 + x)];
             // Moves blue to the top byte, green below it and red to bits 8 to 15, as the masks
             // say. Yellow 0xFFFF00 becomes 0x00FFFF00, and the low byte stays zero.
             return ((c & 0xFF) << 24) | ((c & 0xFF00) << 8) | ((c >> 8) & 0xFF00);
         };
         return b;
     }},
    {"CoreHeader8",
     [] {
         Bmp b = six(8);
         // A 12-byte header is the old core form, with 16-bit dimensions and three-byte palette
         // entries.
         b.header_size = 12;
         return b;
     }},
    {"V4Header32Masks",
     [] {
         Bmp b = six(32);
         // 108 bytes is the V4 header, which has its mask fields inside the header.
         b.header_size = 108;
         b.masks = {0xFF0000, 0x00FF00, 0x0000FF};
         return b;
     }},
    {"ShortPaletteWithColoursUsed",
     [] {
         Bmp b = six(8);
         b.palette.resize(6); // biClrUsed 6 of 256
         return b;
     }},
};

// The parameter pairs an index into kFormats with the output depth asked for.
class GdiDecodeFormats : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    test_support::TempDeviceRoot root;
};

TEST_P(GdiDecodeFormats, EveryLayoutGivesTheSamePicture) {
    const FormatCase& c = kFormats[std::get<0>(GetParam())];
    int depth = std::get<1>(GetParam());
    Decode d;
    decode(d, c.make().build(), depth);
    // Stops here on failure, because the checks below need a real bitmap.
    ASSERT_EQ(d.result, S_OK) << c.name;
    ASSERT_NE(d.bitmap, nullptr);
    BITMAP info{};
    GetObjectW(d.bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, depth);
    EXPECT_EQ(pixels_of(d.bitmap), kSix) << c.name;
}

// Combines each layout with three depths and names the tests like Bits4_At32. The upper bound
// comes from the table's size, so it follows added entries.
INSTANTIATE_TEST_SUITE_P(Layouts, GdiDecodeFormats,
                         ::testing::Combine(::testing::Range(0, int(std::size(kFormats))),
                                            ::testing::Values(32, 16, 24)),
                         [](const auto& info) {
                             return std::string(kFormats[std::get<0>(info.param)].name) + "_At" +
                                    std::to_string(std::get<1>(info.param));
                         });

class GdiDecode : public ::testing::Test {
protected:
    test_support::TempDeviceRoot root;
};

TEST_F(GdiDecode, OneBitPicturesUseTheirTwoColours) {
    Bmp b;
    b.width = 10; // more than one byte per row
    b.height = 2;
    b.bits = 1;
    b.palette = {kBlue, kYellow};
    // A pattern with period 3 does not line up with the 8 pixels of a byte, and the two rows
    // differ, so a wrong bit or row order is noticed. Row 0 is stored as 0x92, 0x40, highest bit
    // first.
    b.value = [](int x, int y) { return std::uint32_t((x + y) % 3 == 0); };
    Decode d;
    decode(d, b.build());
    ASSERT_EQ(d.result, S_OK);
    std::vector<std::uint32_t> expected;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x)
            expected.push_back((x + y) % 3 == 0 ? kYellow : kBlue);
    EXPECT_EQ(pixels_of(d.bitmap), expected);
}

TEST_F(GdiDecode, RunLengthEightBitsWithRunsLiteralsAndEndOfLine) {
    Bmp b = six(8);
    b.width = 4;
    // In the data below, the pair 0, 3 opens a literal of three indexes, and the 0 after them pads
    // it to an even length. A reader that did not skip the pad would be one byte out of step for
    // the run 1, 2.
    b.compression = 1;
    // Bottom row: four of index 1; top row: literal 3, 0, 3 then one of index 2.
    b.data = {4, 1, 0, 0, 0, 3, 3, 0, 3, 0, 1, 2, 0, 1};
    Decode d;
    decode(d, b.build());
    ASSERT_EQ(d.result, S_OK);
    EXPECT_EQ(pixels_of(d.bitmap),
              (std::vector<std::uint32_t>{kBlue, kBlack, kBlue, kGreen, kRed, kRed, kRed, kRed}));
}

TEST_F(GdiDecode, RunLengthFourBitsAlternatesNibbles) {
    Bmp b = six(4);
    b.width = 5;
    // Three literal nibbles need two bytes, 0x21 and 0x00, with the last nibble unused. Two is
    // already even, so no pad byte follows, unlike the 8-bit case.
    b.compression = 2;
    // Bottom: five pixels alternating 1 and 2; top: literal 2, 1, 0, then two of index 3.
    b.data = {5, 0x12, 0, 0, 0, 3, 0x21, 0x00, 2, 0x33, 0, 1};
    Decode d;
    decode(d, b.build());
    ASSERT_EQ(d.result, S_OK);
    EXPECT_EQ(pixels_of(d.bitmap), (std::vector<std::uint32_t>{kGreen, kRed, kBlack, kBlue, kBlue,
                                                               kRed, kGreen, kRed, kGreen, kRed}));
}

TEST_F(GdiDecode, RunLengthDeltasAndEarlyEndsLeaveColourZero) {
    Bmp b = six(8);
    b.width = 3;
    b.compression = 1;
    // A run longer than the row is cut at its end; after the end of line a delta moves right by
    // 2, one pixel of index 5 follows, and the data stops without an end mark.
    b.data = {7, 4, 0, 0, 0, 2, 2, 0, 1, 5};
    Decode d;
    decode(d, b.build());
    ASSERT_EQ(d.result, S_OK);
    // The bottom row is white from the cut run. In the top row the delta passes over two pixels,
    // which show palette entry 0, black, before the yellow one.
    EXPECT_EQ(pixels_of(d.bitmap),
              (std::vector<std::uint32_t>{kBlack, kBlack, kYellow, kWhite, kWhite, kWhite}));
}

TEST_F(GdiDecode, PngAndGifGoThroughStb) {
    Decode png;
    decode(png,
           picture_files::png_rgb(3, 2, [](int x, int y) { return kSix[std::size_t(y * 3 + x)]; }));
    ASSERT_EQ(png.result, S_OK);
    EXPECT_EQ(pixels_of(png.bitmap), kSix);
    Decode gif;
    // A single red pixel at 16 bits also takes the stb path through the conversion to a lower
    // depth.
    decode(gif, picture_files::gif_red_dot(), 16);
    ASSERT_EQ(gif.result, S_OK);
    EXPECT_EQ(pixels_of(gif.bitmap), std::vector<std::uint32_t>{kRed});
}

// A row of 17 pixels is 51 bytes padded to 52, so the pixels alone are 468 bytes and need at least
// 67 reads of 7 bytes. Even the 14-byte file header spans two reads.
TEST_F(GdiDecode, SmallReadBuffersGatherTheWholeStream) {
    std::vector<std::uint8_t> file = picture_files::bmp24(
        17, 9, [](int x, int y) { return std::uint32_t(x * 15) << 16 | std::uint32_t(y * 28); });
    Decode d;
    decode(d, file, 32, 7);
    ASSERT_EQ(d.result, S_OK);
    std::vector<std::uint32_t> pixels = pixels_of(d.bitmap);
    ASSERT_EQ(pixels.size(), 17u * 9u);
    // Checks the bottom right pixel, the last of 153: red 16 * 15 = 240 and blue 8 * 28 = 224, so
    // 0xF000E0.
    EXPECT_EQ(pixels[16 + 8 * 17], (std::uint32_t(16 * 15) << 16) | (8 * 28));
}

TEST_F(GdiDecode, TheScreenDepthIsUsedWhenNoneIsAsked) {
    // The settings must be written before the decode. The source has 24 bits, so a result of 16
    // can only come from the screen depth.
    write_settings(root, "depth=16\n");
    Decode d;
    decode(d, six(24).build(), 0);
    ASSERT_EQ(d.result, S_OK);
    BITMAP info{};
    GetObjectW(d.bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 16);
}

// One damaged input and the last error it must leave. The result code is the same for all of them,
// so the error is what tells the reasons apart.
struct BrokenCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> make;
    DWORD error;
};

// Overwrites bytes in a copy of the file, without growing it, so at plus the count must stay
// within its size. Bytes after the patch keep their old values.
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> file, std::size_t at,
                                  std::vector<std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        file[at + i] = bytes[i];
    return file;
}

// Offsets used by the patches are those of a BMP file: 10 pixel offset, 14 header size, 18 width,
// 22 height, 28 bits per pixel, 30 compression.
const BrokenCase kBroken[] = {
    {"Empty", [] { return std::vector<std::uint8_t>{}; }, ERROR_BAD_FORMAT},
    {"Text",
     [] {
         return std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'};
     },
     ERROR_BAD_FORMAT},
    {"SignatureOnly",
     [] {
         return std::vector<std::uint8_t>{'B', 'M'};
     },
     ERROR_BAD_FORMAT},
    {"HeaderSize20", [] { return patched(six(24).build(), 14, {20}); }, ERROR_NOT_SUPPORTED},
    {"HeaderLongerThanFile",
     [] {
         // Little-endian 0x010000, a header of 65536 bytes in a far smaller file.
         return patched(six(24).build(), 14, {0, 0, 1});
     },
     ERROR_BAD_FORMAT},
    {"TwoBitsPerPixel", [] { return patched(six(24).build(), 28, {2}); }, ERROR_NOT_SUPPORTED},
    {"EmbeddedJpeg", [] { return patched(six(24).build(), 30, {4}); }, ERROR_NOT_SUPPORTED},
    {"RleWithWrongBits", [] { return patched(six(4).build(), 30, {1}); }, ERROR_NOT_SUPPORTED},
    {"TopDownRle",
     [] {
         Bmp b = six(8);
         b.top_down = true;
         b.compression = 1;
         // Just the end mark, which is valid run-length data, so the row direction is the only
         // reason to refuse.
         b.data = {0, 1};
         return b.build();
     },
     ERROR_NOT_SUPPORTED},
    {"ZeroWidth",
     [] {
         return patched(six(24).build(), 18, {0, 0, 0, 0});
     },
     ERROR_BAD_FORMAT},
    {"ZeroHeight",
     [] {
         return patched(six(24).build(), 22, {0, 0, 0, 0});
     },
     ERROR_BAD_FORMAT},
    {"MostNegativeHeight",
     [] {
         // This is -2147483648, whose positive counterpart does not fit in 32 signed bits, so it
         // cannot simply be negated into a row count.
         return patched(six(24).build(), 22, {0, 0, 0, 0x80});
     },
     ERROR_BAD_FORMAT},
    {"WiderThanAllowed",
     [] {
         // 0x2711 is 10001, one above the limit that decode passes. The file is also too short for
         // such rows, so this error shows that the size limit is checked before the data length.
         return patched(six(24).build(), 18, {0x11, 0x27});
     },
     ERROR_NOT_ENOUGH_MEMORY},
    {"PixelsCutShort",
     [] {
         auto file = six(24).build();
         // A row is 9 bytes padded to 12, so cutting 5 removes the 3 padding bytes and 2 bytes of
         // a real pixel. Cutting 3 would lose only padding.
         file.resize(file.size() - 5);
         return file;
     },
     ERROR_BAD_FORMAT},
    {"PixelOffsetPastTheEnd",
     [] {
         return patched(six(24).build(), 10, {0xFF, 0xFF});
     },
     ERROR_BAD_FORMAT},
    {"PaletteCutShort",
     [] {
         auto file = six(8).build();
         // Keeps the file header, the info header and two and a half palette entries of four
         // bytes.
         file.resize(14 + 40 + 10);
         return file;
     },
     ERROR_BAD_FORMAT},
    {"ZeroMask",
     [] {
         Bmp b = six(16);
         b.masks = {0xF800, 0, 0x001F};
         return b.build();
     },
     ERROR_BAD_FORMAT},
    {"SplitMask",
     [] {
         Bmp b = six(32);
         // The red mask has two separate runs of ones, so one shift and width cannot describe the
         // channel.
         b.masks = {0xFF00FF, 0x00FF00, 0x0000FF};
         return b.build();
     },
     ERROR_BAD_FORMAT},
    {"PngCutShort",
     [] {
         auto png = picture_files::png_rgb(4, 4, [](int, int) { return kRed; });
         // Half the file still begins with the PNG signature, so the failure has to come from the
         // PNG decoder.
         png.resize(png.size() / 2);
         return png;
     },
     ERROR_BAD_FORMAT},
};

class GdiDecodeBroken : public ::testing::TestWithParam<int> {
protected:
    test_support::TempDeviceRoot root;
};

TEST_P(GdiDecodeBroken, DamagedDataIsRefusedWithNoBitmap) {
    const BrokenCase& c = kBroken[GetParam()];
    Decode d;
    // Cleared first so that an error left by earlier code cannot pass for the expected one.
    SetLastError(0);
    decode(d, c.make());
    EXPECT_EQ(d.result, E_FAIL) << c.name;
    EXPECT_EQ(d.bitmap, nullptr);
    EXPECT_EQ(GetLastError(), c.error) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Files, GdiDecodeBroken, ::testing::Range(0, int(std::size(kBroken))),
                         [](const auto& info) { return std::string(kBroken[info.param].name); });

TEST_F(GdiDecode, TheCallersSizeLimitHolds) {
    Decode d;
    // The picture is 3 wide and the limit is 2. The same file decodes under the default limit, so
    // nothing else can cause the refusal.
    decode(d, six(24).build(), 32, 4096, 0, 2);
    EXPECT_EQ(d.result, E_FAIL);
    EXPECT_EQ(d.bitmap, nullptr);
}

TEST_F(GdiDecode, ACallbackAnsweringMoreThanTheBufferIsRefused) {
    Decode d;
    // The file is longer than 16 bytes, so the first read fills the buffer and answers 17. With
    // the default 4096 bytes the inflated answer would still fit.
    decode(d, six(24).build(), 32, 16, 1);
    EXPECT_EQ(d.result, E_FAIL);
    EXPECT_EQ(d.bitmap, nullptr);
}

TEST_F(GdiDecode, BadCallsAreRefusedBeforeReading) {
    std::vector<std::uint8_t> file = six(24).build();
    std::vector<BYTE> buffer(64);
    Stream stream{&file};
    HBITMAP bitmap = nullptr;
    // Builds a fresh, complete request each time, so that each breaker spoils exactly one field
    // and no damage carries over to the next round.
    auto base = [&] {
        DecompressImageInfo info{};
        info.dwSize = sizeof info;
        info.pbBuffer = buffer.data();
        info.dwBufferMax = DWORD(buffer.size());
        info.phBM = &bitmap;
        info.iBitDepth = 32;
        info.lParam = reinterpret_cast<LPARAM>(&stream);
        info.iScale = 100;
        info.pfnGetData = read_stream;
        return info;
    };
    std::vector<std::function<void(DecompressImageInfo&)>> breakers = {
        [](DecompressImageInfo& i) { i.dwSize = 40; },
        [](DecompressImageInfo& i) { i.phBM = nullptr; },
        [](DecompressImageInfo& i) { i.pfnGetData = nullptr; },
        [](DecompressImageInfo& i) { i.pbBuffer = nullptr; },
        [](DecompressImageInfo& i) { i.dwBufferMax = 0; },
        [](DecompressImageInfo& i) { i.iBitDepth = 8; },
        [](DecompressImageInfo& i) { i.iScale = 50; },
    };
    EXPECT_EQ(DecompressImageIndirect(nullptr), E_INVALIDARG);
    for (std::size_t k = 0; k < breakers.size(); ++k) {
        DecompressImageInfo info = base();
        breakers[k](info);
        EXPECT_EQ(DecompressImageIndirect(&info), E_INVALIDARG) << k;
        // The stream is shared by all rounds, so a position of 0 shows that no call so far has
        // taken data from the callback.
        EXPECT_EQ(stream.position, 0u) << k;
        EXPECT_EQ(bitmap, nullptr);
    }
}

} // namespace
