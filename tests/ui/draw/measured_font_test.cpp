// Fonts made from descriptions: the request that reaches the platform, the metrics read back,
// the log lines and the shared default font.
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/text.h"
#include "tests/support/temp_device_root.h"
#include "ui/draw/measured_font.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Makes fonts through ui::MeasuredFont and compares what GetObjectW reports for their handles, and
// the metrics kept beside them, with worked-out values. Tests that create platform fonts have a
// TempDeviceRoot in scope first, so the fonts are destroyed before it. The logging test switches a
// registry value on through its fixture and reads the log file back as text. The FontHolder tests
// follow the reference count and check when the handle stops being valid.
const char16_t* const kLogKey = u"HKEY_CURRENT_USER\\Software\\Zarni";

// GetObjectW returns the number of bytes stored, so a full LOGFONTW proves the handle is a live
// font. The check is an EXPECT because ASSERT cannot be used in a function that returns a value;
// on failure the caller gets the zeroed structure.
LOGFONTW request_of(const ui::MeasuredFont& font) {
    LOGFONTW request{};
    EXPECT_EQ(GetObjectW(font.font, sizeof request, &request), int(sizeof request));
    return request;
}

// The product of size and scale decides the height: 5 x 3 is 15 and gives -20. Rows with a product
// of 15 or more match 4/3 pixel per point cut toward zero, so 10 x 2 gives 26.67 and then -26.
// Size 4 shows the table differing from that formula, with 6 instead of 5. A negative size flips
// the sign: -4 gives 5.
TEST(MeasuredFont, HeightsComeFromTheSmallFontTableThenFromPoints) {
    const struct {
        int size, scale;
        LONG height;
    } cases[] = {
        {1, 1, -1},   {4, 1, -6},   {19, 1, -25}, {5, 3, -20},
        {10, 2, -26}, {24, 1, -32}, {7, 3, -28},  {-4, 1, 5},
    };
    test_support::TempDeviceRoot root;
    for (const auto& c : cases) {
        EXPECT_EQ(ui::measured_font_height(c.size, c.scale), c.height)
            << c.size << " x " << c.scale;
        ui::MeasuredFont font(ui::FontDesc(u"TalkmeshTestFixed", c.size, c.scale));
        ASSERT_NE(font.font, nullptr);
        EXPECT_EQ(request_of(font).lfHeight, c.height);
    }
}

TEST(MeasuredFont, TheRequestCarriesTheStyleAndAtMost31FaceCharacters) {
    test_support::TempDeviceRoot root;
    ui::FontDesc desc(u"0123456789abcdefghijklmnopqrstuvwxyzABCD", 10, 1); // 40 characters
    desc.bold = true;
    desc.italic = true;
    ui::MeasuredFont font(desc);
    ASSERT_NE(font.font, nullptr);
    const LOGFONTW request = request_of(font);
    // lfFaceName has 32 elements including the terminator, so the 40-character face ends after its
    // "u".
    EXPECT_EQ(std::u16string(request.lfFaceName), desc.face.substr(0, 31));
    EXPECT_EQ(request.lfWeight, FW_BOLD);
    EXPECT_EQ(request.lfItalic, 1);
    EXPECT_EQ(request.lfUnderline, 0);
    EXPECT_EQ(request.lfQuality, CLEARTYPE_QUALITY);
    EXPECT_EQ(request.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(font.desc, desc);
}

TEST(MeasuredFont, ReadsTheMetricsOfTheFontItMade) {
    test_support::TempDeviceRoot root;
    // The test face: cell height = character height, descent a quarter, no internal leading.
    ui::MeasuredFont font(ui::FontDesc(u"TalkmeshTestFixed", 24, 1));
    // Size 24 requests a height of -32, so the cell is 32 pixels and the descent 32 / 4 = 8.
    EXPECT_EQ(font.height, 32);
    EXPECT_EQ(font.descent, 8);
    EXPECT_EQ(font.internal_leading, 0);
}

class LoggedFonts : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the registry write already happens under
    // the temporary root.
    LoggedFonts() { os::reg_write_dword(kLogKey, u"Log", 1); }
    ~LoggedFonts() override {
        os::reg_write_dword(kLogKey, u"Log", 0);
        os::log_stream(); // closes the file before the root goes
    }
    // A log file that does not exist reads as no bytes and gives an empty string, which the test
    // relies on before the first font is made.
    std::u16string read_log() const {
        os::log_stream().flush();
        std::ifstream in(
            root.host_path("/Temp/" + liba::narrow(os::expand_path(u"%app_name%")) + ".txt"),
            std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::u16string text;
        // Starts after the two-byte mark at the head of the file and joins each pair low byte
        // first. The casts to uint8_t keep bytes of 0x80 and above from sign-extending into the
        // high half.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += char16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
        return text;
    }
    test_support::TempDeviceRoot root;
};

TEST_F(LoggedFonts, MakingAFontIsLoggedButAnEmptyDescriptionMakesNothing) {
    ui::MeasuredFont empty(ui::FontDesc(u"Empty", 0, 1));
    EXPECT_EQ(empty.font, nullptr);
    EXPECT_EQ(empty.height, 0);
    EXPECT_EQ(read_log(), u"");

    ui::MeasuredFont made(ui::FontDesc(u"TalkmeshTestFixed", 9, 1));
    EXPECT_NE(made.font, nullptr);
    // Over the platform's height limit: logged, kept without font or metrics.
    ui::MeasuredFont refused(ui::FontDesc(u"TalkmeshTestFixed", 1000, 5));
    EXPECT_EQ(refused.font, nullptr);
    EXPECT_EQ(refused.height, 0);

    const std::u16string log = read_log();
    const std::u16string made_line = u"Creating font: {TalkmeshTestFixed} elapsed=";
    EXPECT_EQ(log.find(made_line), 0u) << liba::narrow(log);
    const std::u16string failure = u"ERROR: FontRep::FontRep() Failed to create font\n";
    const std::size_t failed_at = log.find(failure);
    ASSERT_NE(failed_at, std::u16string::npos) << liba::narrow(log);
    // The refused font still gets its creation line, directly after the error, so the two lines
    // must stay adjacent and in this order.
    EXPECT_EQ(log.find(made_line, failed_at), failed_at + failure.size());
    EXPECT_EQ(log.find(u"GetTextMetrics failed"), std::u16string::npos);
}

TEST(FontHolder, DefaultHoldersShareTheEmptyDefaultFont) {
    // Counts are compared with this starting value because the default font is shared and may have
    // other holders.
    const std::int32_t before = ui::default_font().use_count();
    {
        ui::FontHolder a, b;
        EXPECT_EQ(a.get(), ui::default_font().get());
        EXPECT_EQ(ui::default_font().use_count(), before + 2);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->font, nullptr);
        EXPECT_EQ(a->desc.face, u"Empty");
        EXPECT_EQ(a->desc.size, 0);
        EXPECT_EQ(a->desc.scale, 1);
    }
    EXPECT_EQ(ui::default_font().use_count(), before);
}

TEST(FontHolder, TheLastHolderDeletesThePlatformFont) {
    test_support::TempDeviceRoot root;
    HFONT handle = nullptr;
    {
        ui::FontHolder first(new ui::MeasuredFont(ui::FontDesc(u"TalkmeshTestFixed", 12, 1)));
        handle = first->font;
        ASSERT_NE(handle, nullptr);
        ui::FontHolder second = first;
        // Drops one of two references; the handle must still answer GetObjectW until `second`
        // leaves the scope.
        first.release();
        LOGFONTW request{};
        EXPECT_NE(GetObjectW(handle, sizeof request, &request), 0);
    }
    LOGFONTW request{};
    EXPECT_EQ(GetObjectW(handle, sizeof request, &request), 0);
}

} // namespace
