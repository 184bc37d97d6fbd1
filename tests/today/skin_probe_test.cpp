// The skin probe over plain skins and ZIP packages built here byte by byte.
#include "today/skin_probe.h"

#include "tests/support/temp_device_root.h"
#include "tests/ui/skin/skin_image.h"

#include "foundation/file.h"
#include "today/package_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Grows or cuts the image to exactly `size` bytes after the header and layout are set, so 540 and
// 539 give two files that differ only in length, on either side of the probe's smallest accepted
// size. Added bytes are zero.
Bytes today_skin(std::size_t size = 540, const std::u16string& name = u"TalkmeshToday_1.0") {
    auto image = skin_test::SkinImage::with_header(name, u"P");
    image.set_resolution(0, 240, 320);
    Bytes bytes = image.bytes;
    bytes.resize(size, 0);
    return bytes;
}

// `compressed` changes only the stored size, `extra` is the length written in the header, and a
// `size_override` of 0 means the real data length is used.
struct Entry {
    std::string name;
    Bytes data;
    bool compressed = false;
    std::uint16_t extra = 0;
    std::uint32_t size_override = 0;
};

// Low byte first, as ZIP stores numbers. Bits above the lowest 16 are dropped without notice, so a
// value must fit.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
// Low half first: 0x04034b50 comes out as 50 4B 03 04, the "PK" mark of a local header.
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Local file headers only, as the probe walks them; an extra length reaching past the data is
// allowed, so damaged packages can be made.
Bytes package(const std::vector<Entry>& entries) {
    Bytes b;
    for (const Entry& e : entries) {
        put32(b, 0x04034b50);
        // Version, flags, method, time, date and checksum stay zero even for a compressed entry.
        b.insert(b.end(), 14, 0);
        std::uint32_t size = e.size_override ? e.size_override : std::uint32_t(e.data.size());
        // Only the two sizes tell a compressed entry: 540 bytes of skin are declared as 270 stored
        // and 540 unpacked. Empty data would give 0 and 0 and look stored.
        put32(b, e.compressed ? size / 2 : size);
        put32(b, size);
        put16(b, std::uint32_t(e.name.size()));
        put16(b, e.extra);
        b.insert(b.end(), e.name.begin(), e.name.end());
        // From 100 up the length is declared but no bytes follow. With 60000 and the name
        // "Today.skin", the data would start at 30 + 10 + 60000 = 60040 in a file of 40 bytes.
        if (e.extra < 100)
            b.insert(b.end(), e.extra, 0);
        b.insert(b.end(), e.data.begin(), e.data.end());
    }
    return b;
}

// The file closes on return, so the probe can open it next. A failed ASSERT leaves only this
// helper; the calling test goes on.
void write_file(const std::u16string& path, const Bytes& bytes) {
    os::File file(path, os::File::WRITE);
    ASSERT_TRUE(file.is_open());
    ASSERT_EQ(file.write(bytes.data(), int(bytes.size())), int(bytes.size()));
}

// Takes the image by value, so the caller's bytes stay as they were; `at` is a byte offset, low
// byte first.
Bytes with_unit(Bytes bytes, std::size_t at, std::uint16_t unit) {
    bytes[at] = std::uint8_t(unit);
    bytes[at + 1] = std::uint8_t(unit >> 8);
    return bytes;
}

// `valid` is the header probe's answer and `passes` the full check's; a packaged skin can be valid
// and still not pass.
struct ProbeCase {
    const char* what;
    Bytes file;
    bool valid;
    bool passes;
};

TEST(SkinProbe, TellsUsableTodaySkinsFromDamagedOnes) {
    test_support::TempDeviceRoot root;
    Bytes text(100, 'x');
    // In the last case the first entry's data starts at 30 + 5 = 35, and 35 + 0xFFFFFFF0 wraps in
    // 32 bits to 19, back inside the header already read.
    const std::vector<ProbeCase> cases = {
        {"plain skin of 540 bytes", today_skin(), true, true},
        {"plain skin of 539 bytes", today_skin(539), false, false},
        {"wrong magic", with_unit(today_skin(), 2, 0x0041), false, false},
        {"name field without a terminator",
         [] {
             Bytes b = today_skin();
             // Sets the low byte of all 32 units of the name field, bytes 8 to 71, leaving no zero
             // unit to end the name.
             for (std::size_t i = 8; i < 72; i += 2)
                 b[i] = 'a';
             return b;
         }(),
         false, false},
        {"name field with text after its end", with_unit(today_skin(), 60, 'z'), false, false},
        {"another skin's name", today_skin(540, u"Talkmesh_1.0"), true, false},
        {"no layout", skin_test::SkinImage::with_header(u"TalkmeshToday_1.0").bytes, true, false},
        {"stored .SKIN in a package", package({{"Today.SKIN", today_skin()}}), true, false},
        {"text entry before the skin", package({{"readme.txt", text}, {"a/b.skin", today_skin()}}),
         true, false},
        {"compressed skin", package({{"Today.skin", today_skin(), true}}), false, false},
        {"extra field past the end", package({{"Today.skin", {}, false, 60000}}), false, false},
        {"size that wraps the next header",
         package({{"x.txt", {}, false, 0, 0xFFFFFFF0u}, {"Today.skin", today_skin()}}), false,
         false},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses one path, so the write must drop the old content: the 539-byte skin
        // follows one of 540.
        write_file(u"\\Temp\\probe.skin", c.file);
        EXPECT_EQ(today::probe_skin_header(u"\\Temp\\probe.skin").valid, c.valid);
        EXPECT_EQ(
            today::check_skin_file(u"\\Temp\\probe.skin", u"TalkmeshToday_1.0", {240, 320}, false),
            c.passes);
    }
    EXPECT_FALSE(today::probe_skin_header(u"\\Temp\\missing.skin").valid);
}

TEST(SkinProbe, PackageWindowConfinesReadsAndSeeks) {
    test_support::TempDeviceRoot root;
    Bytes first{1, 2, 3, 4, 5};
    // The first entry's data fills bytes 35 to 39 and the next header begins at 40, so a 16-byte
    // read would run into it if the window did not stop it.
    write_file(u"\\Temp\\p.zip", package({{"a.txt", first}, {"b.bin", {9, 9}, true}}));
    today::PackageReader reader(u"\\Temp\\p.zip");
    EXPECT_EQ(reader.next_entry(), u"a.txt");
    EXPECT_EQ(reader.size(), 5);
    std::uint8_t buffer[16] = {};
    EXPECT_EQ(reader.read(buffer, 16), 5);
    EXPECT_EQ(buffer[4], 5);
    // A seek past the end stops at the entry's size, and the read after it gives 0 bytes.
    reader.seek(1000);
    EXPECT_EQ(reader.tell(), 5);
    EXPECT_EQ(reader.read(buffer, 16), 0);
    reader.seek(3);
    // Returns the distance really moved: from 3 to the end at 5.
    EXPECT_EQ(reader.skip(10), 2);
    EXPECT_EQ(reader.next_entry(), u"") << "a compressed entry ends the walk";
    EXPECT_EQ(reader.next_entry(), u"");
}

// A dot in a folder name does not count. Letter case is kept, so whoever compares the result must
// ignore case for "Today.SKIN" to be found.
TEST(SkinProbe, ExtensionPartIsTheTextAfterTheLastDotOfTheName) {
    EXPECT_EQ(today::extension_part(u"a/b.Skin"), u"Skin");
    EXPECT_EQ(today::extension_part(u"a.b/c"), u"");
    EXPECT_EQ(today::extension_part(u"noext"), u"");
    EXPECT_EQ(today::extension_part(u"trailing."), u"");
}

} // namespace
