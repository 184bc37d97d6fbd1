// The skin reader on crafted bytes: the header rules, and lookups that must miss rather than read
// outside the file or loop on damaged offsets.
#include "tests/ui/skin/skin_image.h"
#include "ui/skin/skin_file.h"

#include <gtest/gtest.h>

namespace {

using skin_test::SkinImage;
using ui::SkinBytes;
using ui::SkinFile;
using ui::skin::Table;

// Builds skins byte by byte with SkinImage, loads them through load() and checks that SkinFile
// finds what is there and misses on damage. The image's text() and node() return offsets, which
// the tests then store into header, node and record fields to tie the parts together. SmallTree
// gives a ready tree for the lookup tests; the damage tests patch its image first and load it
// afterwards. A lookup that fails gives offset 0 or false.
SkinFile load(const SkinImage& image) {
    return SkinFile(SkinBytes(image.bytes));
}

TEST(SkinFileTest, HeaderNeedsFullSizeMagicAndZeroFilledTextFields) {
    SkinImage good = SkinImage::with_header();
    EXPECT_TRUE(load(good).has_header());
    EXPECT_EQ(load(good).header().name, u"Talkmesh_1.0");

    SkinImage short_file = good;
    short_file.bytes.resize(539);
    EXPECT_FALSE(load(short_file).has_header());

    SkinImage magic = good;
    magic.put16(6, 0x043E);
    EXPECT_FALSE(load(magic).has_header());

    SkinImage full_name = good;
    // 32 units fill the whole field, so no terminating zero is left.
    full_name.put_field(ui::skin::kNameField, std::u16string(32, u'A'));
    EXPECT_FALSE(load(full_name).has_header());

    SkinImage trailing = SkinImage::with_header(u"A");
    trailing.put16(ui::skin::kNameField + 4, u'B'); // after the zero at unit 1
    EXPECT_FALSE(load(trailing).has_header());

    SkinImage devices = SkinImage::with_header(u"A", std::u16string(32, u'P'));
    EXPECT_FALSE(load(devices).has_header());

    EXPECT_FALSE(SkinFile(SkinBytes(std::vector<std::uint8_t>{})).has_header());
}

TEST(SkinFileTest, StringListReadsPicturesThenFontsAndRefusesOneRunningOffTheFile) {
    SkinImage image = SkinImage::with_header();
    // The list is one run of zero-terminated texts starting at this offset, so the picture must be
    // added before the font with nothing in between; the two counts say where the pictures end.
    std::uint32_t list = image.text(u"back");
    image.text(u"12 1 0 0 Tahoma");
    image.put32(ui::skin::kStringListField, list);
    image.put32(ui::skin::kPictureCountField, 1);
    image.put32(ui::skin::kFontCountField, 1);
    std::vector<std::u16string> pictures, fonts;
    ASSERT_TRUE(load(image).string_list(pictures, fonts));
    EXPECT_EQ(pictures, std::vector<std::u16string>{u"back"});
    EXPECT_EQ(fonts, std::vector<std::u16string>{u"12 1 0 0 Tahoma"});

    // A count far beyond what the file can hold, and a text with no terminator.
    image.put32(ui::skin::kFontCountField, 0xFFFFFFFF);
    EXPECT_FALSE(load(image).string_list(pictures, fonts));
    // Back to a true count, so that the next refusal can come only from the lost terminator.
    image.put32(ui::skin::kFontCountField, 1);
    // Two bytes are one UTF-16 unit, here the zero that ends the last text.
    image.bytes.pop_back();
    image.bytes.pop_back();
    EXPECT_FALSE(load(image).string_list(pictures, fonts));
}

// A three-node tree: "M" at the root, "B" left, "Size" right, with one integer table on "M".
struct SmallTree {
    SkinImage image = SkinImage::with_header();
    std::uint32_t m, b, s, size_name;

    SmallTree() {
        size_name = image.text(u"Size");
        std::uint32_t lower = image.text(u"size");
        m = image.node(image.text(u"M"));
        b = image.node(image.text(u"B"));
        s = image.node(size_name);
        // Smaller names go left and larger ones right: B, then M, then Size.
        image.put32(m + ui::skin::kLeftField, b);
        image.put32(m + ui::skin::kRightField, s);
        // The records go at the end of the image. Each is 8 bytes, with its name's offset in the
        // first 16 bits and its value at + 4.
        std::uint32_t first = image.size();
        // Sorted by code unit: "Size" (S = 0x53) before "size" (s = 0x73).
        image.put16(first, size_name);
        image.put32(first + 4, 7);
        image.put16(first + 8, lower);
        image.put32(first + 12, 9);
        image.set_table(m, Table::integer, first, first + 16);
        image.put32(ui::skin::kFormRootField, m);
    }
};

TEST(SkinFileTest, TreeWalkAndTableSearchFindByExactCodeUnits) {
    SmallTree t;
    SkinFile file = load(t.image);
    std::uint32_t root = file.header().form_root;
    EXPECT_EQ(file.find_node(root, u"M"), t.m);
    EXPECT_EQ(file.find_node(root, u"B"), t.b);
    EXPECT_EQ(file.find_node(root, u"Size"), t.s);
    EXPECT_EQ(file.find_node(root, u"Z"), 0u);
    EXPECT_EQ(file.find_node(0, u"M"), 0u);
    std::int32_t v = 0;
    EXPECT_TRUE(file.read_integer(t.m, u"Size", v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(file.read_integer(t.m, u"size", v));
    EXPECT_EQ(v, 9);
    EXPECT_FALSE(file.read_integer(t.m, u"SIZE", v));
    EXPECT_FALSE(file.read_integer(t.b, u"Size", v)); // empty table
}

TEST(SkinFileTest, CyclicTreeEndsTheWalkAndTheVisit) {
    SmallTree t;
    // "B" points back to the root on both sides: a walk for a name between them loops without
    // the bound, and a visit would never end.
    t.image.put32(t.b + ui::skin::kLeftField, t.m);
    t.image.put32(t.b + ui::skin::kRightField, t.m);
    SkinFile file = load(t.image);
    // A is below B, so this walk keeps taking B's left link; C lies between B and M and takes the
    // right one.
    EXPECT_EQ(file.find_node(t.m, u"A"), 0u);
    EXPECT_EQ(file.find_node(t.m, u"C"), 0u);
    int visits = 0;
    // The callback returns true to go on; giving up at 1000 lets the test fail instead of hang if
    // the bound is lost.
    file.visit(t.m, [&](std::uint32_t) { return ++visits < 1000; });
    EXPECT_EQ(visits, 3);
}

TEST(SkinFileTest, OffsetsBeyondTheFileMissInsteadOfReading) {
    struct Case {
        const char* what;
        std::function<void(SmallTree&)> damage;
    };
    // In a node the name's offset is at + 8, and the integer table's first record and end are at +
    // 12 and + 16.
    const Case cases[] = {
        {"root beyond the end",
         [](SmallTree& t) { t.image.put32(ui::skin::kFormRootField, 0xFFFFFFF0); }},
        {"root whose node is cut short", [](SmallTree& t) { t.image.bytes.resize(t.m + 30); }},
        {"node name beyond the end", [](SmallTree& t) { t.image.put32(t.m + 8, 0x7FFFFFFF); }},
        {"table end beyond the end", [](SmallTree& t) { t.image.put32(t.m + 16, 0xFFFFFFF8); }},
        {"table end before its first", [](SmallTree& t) { t.image.put32(t.m + 16, 4); }},
        {"record name beyond the end",
         [](SmallTree& t) {
             std::uint32_t first = 0;
             ui::SkinBytes(t.image.bytes).u32(t.m + 12, first);
             t.image.put16(first, 0xFFFF);
             t.image.put16(first + 8, 0xFFFF);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallTree t;
        c.damage(t);
        SkinFile file = load(t.image);
        std::uint32_t node = file.find_node(file.header().form_root, u"M");
        std::int32_t v = 0;
        // Either stage may catch the damage: the node is not found, or it is found and the read
        // fails.
        EXPECT_TRUE(node == 0 || !file.read_integer(node, u"size", v));
    }
}

TEST(SkinFileTest, AutomaticControlsCountOnlyEntriesInsideTheFile) {
    SkinImage image = SkinImage::with_header();
    std::uint32_t button = image.text(u"btnOk");
    std::uint32_t cls = image.text(u"Auto.Button");
    std::uint32_t form = image.node(image.text(u"F"), true);
    // The count claims 1000 pairs, but the form is the last thing in the image and only one pair
    // of 16-bit offsets is filled in, so the count comes out as 1.
    image.put32(form + ui::skin::kAutoCountField, 1000);
    image.put16(form + ui::skin::kAutoListField, button);
    image.put16(form + ui::skin::kAutoListField + 2, cls);
    SkinFile file = load(image);
    ASSERT_EQ(file.auto_control_count(form), 1u);
    std::u16string name, class_name;
    EXPECT_TRUE(file.auto_control(form, 0, name, class_name));
    EXPECT_EQ(name, u"btnOk");
    EXPECT_EQ(class_name, u"Auto.Button");
    // Here an index past the end gives false, whereas Properties::auto_control() ends the process.
    EXPECT_FALSE(file.auto_control(form, 1, name, class_name));
}

} // namespace
