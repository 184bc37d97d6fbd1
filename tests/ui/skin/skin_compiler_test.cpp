// The skin compiler and dumper: source -> bytes -> source round trips, and refusing sources that
// would make broken skins.
#include "platform/com.h"
#include "tests/support/temp_device_root.h"
#include "tools/skin/host_file.h"
#include "tools/skin/skin_art.h"
#include "tools/skin/skin_source.h"
#include "tools/skin/skin_xml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

const char16_t* kSource = uR"(<?xml version="1.0" encoding="utf-8"?>
<skin name="Talkmesh_1.0" devices="P">
  <resolution width="240" height="320"/>
  <picturefile name="button"/>
  <fontdesc text="9 1 0 0 Tahoma"/>
  <form name="FormMain">
    <int name="Fullscreen" value="0"/>
    <point name="Size" x="240" y="268"/>
    <auto control="btnOk" class="Auto.Button"/>
    <control name="btnOk">
      <int name="Height" value="-20"/>
      <string name="Caption" value="ok &amp; &quot;go&quot;"/>
      <picture name="Picture" file="button" points="0 0 1 1 3 3 4 4" stretch="1"/>
      <color name="Text" r="1" g="2" b="3" a="255"/>
      <font name="Font" text="9 1 0 0 Tahoma"/>
    </control>
    <control name="Size"/>
  </form>
  <global name="Colors">
    <color name="Back" r="9" g="8" b="7" a="6"/>
  </global>
</skin>
)";

class SkinCompilerTest : public ::testing::Test {
protected:
    // COM has to be initialised on a thread before it is used there. S_FALSE, the answer when that
    // was done already, passes SUCCEEDED too, so this may run once for each test.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }

    // Returns an empty string on success and otherwise the error, with "parse: " in front when the
    // XML itself was refused. Refusal tests therefore search the result for a word instead of
    // comparing it whole.
    std::string compile(const std::u16string& text, std::vector<std::uint8_t>& bytes) {
        skin_tools::SkinSource source;
        std::string error;
        if (!skin_tools::parse_skin_xml(text, source, error))
            return "parse: " + error;
        if (!skin_tools::compile_skin(source, bytes, error))
            return error;
        return "";
    }
};

TEST_F(SkinCompilerTest, CompileDumpCompileGivesTheSameBytes) {
    std::vector<std::uint8_t> first, second;
    ASSERT_EQ(compile(kSource, first), "");
    skin_tools::SkinSource dumped;
    std::string error;
    ASSERT_TRUE(skin_tools::decompile_skin(first, dumped, error)) << error;
    std::u16string text = skin_tools::write_skin_xml(dumped);
    ASSERT_EQ(compile(text, second), "");
    // Equal bytes need a dump that loses nothing the file holds and a compiler that gives the same
    // layout even if the dump lists things in another order.
    EXPECT_EQ(first, second);
    // The dump of the dump is the same text.
    skin_tools::SkinSource again;
    ASSERT_TRUE(skin_tools::decompile_skin(second, again, error));
    EXPECT_EQ(skin_tools::write_skin_xml(again), text);
    EXPECT_NE(text.find(u"ok &amp; &quot;go&quot;"), std::u16string::npos);
}

TEST_F(SkinCompilerTest, CompiledSkinIsReadByTheLoader) {
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(compile(kSource, bytes), "");
    ui::SkinFile file{ui::SkinBytes(bytes)};
    ASSERT_TRUE(file.has_header());
    EXPECT_EQ(file.header().devices, u"P");
    std::uint32_t form = file.find_node(file.header().form_root, u"FormMain");
    ASSERT_NE(form, 0u);
    std::uint32_t control = file.find_node(file.control_root(form), u"btnOk");
    std::int32_t height = 0;
    EXPECT_TRUE(file.read_integer(control, u"Height", height));
    EXPECT_EQ(height, -20);
    // The form also has a point named Size; controls and properties are looked up apart, so the
    // shared name does no harm.
    EXPECT_NE(file.find_node(file.control_root(form), u"Size"), 0u);
}

TEST_F(SkinCompilerTest, StylesGiveTheirPropertiesAndOwnPropertiesWin) {
    const char16_t* source = uR"(<skin name="S" devices="">
  <resolution width="240" height="320"/>
  <picturefile name="button"/>
  <fontdesc text="9 1 0 0 Tahoma"/>
  <style name="Base">
    <picture name="Normal" file="button" points="0 0 1 1 3 3 4 4" stretch="1"/>
    <color name="Normal" r="1" g="1" b="1" a="255"/>
    <string name="HAlignment" value="LEFT"/>
  </style>
  <style name="Bold">
    <font name="Normal" text="9 1 0 0 Tahoma"/>
  </style>
  <style name="Push" use="Base Bold">
    <color name="Normal" r="2" g="2" b="2" a="255"/>
  </style>
  <form name="F" use="Bold">
    <control name="btn" use="Push">
      <string name="HAlignment" value="RIGHT"/>
      <int name="TabOrder" value="1"/>
    </control>
  </form>
</skin>
)";
    skin_tools::SkinSource parsed;
    std::string error;
    ASSERT_TRUE(skin_tools::parse_skin_xml(source, parsed, error)) << error;
    ASSERT_EQ(parsed.forms.size(), 1u);
    EXPECT_EQ(parsed.forms[0].fonts.size(), 1u);
    ASSERT_EQ(parsed.forms[0].controls.size(), 1u);
    const skin_tools::Element& button = parsed.forms[0].controls[0];
    // Base and Push both set the colour Normal; one entry is left, and Push's 2 replaces Base's 1.
    ASSERT_EQ(button.colors.size(), 1u);
    EXPECT_EQ(button.colors[0].second.red, 2);
    ASSERT_EQ(button.strings.size(), 1u);
    EXPECT_EQ(button.strings[0].second, u"RIGHT");
    // Names clash only within one type: a picture, a colour and a font are all called Normal and
    // all three are kept.
    EXPECT_EQ(button.pictures.size(), 1u);
    EXPECT_EQ(button.fonts.size(), 1u);
    EXPECT_EQ(button.integers.size(), 1u);

    // The second edit renames Bold to Base, which makes a second Base. The third repeats a
    // property on one element, which is an error, unlike overriding a style.
    const struct {
        std::u16string from;
        std::u16string to;
        const char* message;
    } refused[] = {
        {u"use=\"Push\"", u"use=\"Missing\"", "not defined"},
        {u"<style name=\"Bold\">", u"<style name=\"Base\">", "defined twice"},
        {u"<int name=\"TabOrder\" value=\"1\"/>",
         u"<int name=\"TabOrder\" value=\"1\"/><int name=\"TabOrder\" value=\"2\"/>", "duplicate"},
    };
    for (const auto& c : refused) {
        std::u16string text = source;
        text.replace(text.find(c.from), c.from.size(), c.to);
        std::vector<std::uint8_t> bytes;
        EXPECT_NE(compile(text, bytes).find(c.message), std::string::npos) << c.message;
    }
}

TEST_F(SkinCompilerTest, RefusesSourcesThatMakeBrokenSkins) {
    // Returns a copy of kSource with the first match of from replaced. replace() gives a reference
    // to the local text, but the deduced return type is a plain string, so it is copied out before
    // text goes away.
    auto with = [](const std::u16string& from, const std::u16string& to) {
        std::u16string text = kSource;
        std::size_t at = text.find(from);
        EXPECT_NE(at, std::u16string::npos);
        return text.replace(at, from.size(), to);
    };
    std::u16string many_pictures;
    // With the "button" that stays in the list this makes 258 pictures.
    for (int i = 0; i < 257; ++i)
        many_pictures +=
            u"<picturefile name=\"p" + skin_tools::from_utf8(std::to_string(i)) + u"\"/>";
    std::u16string long_names;
    // Forty texts of over 1000 units at two bytes each come to more than 80000 bytes. The number
    // at the end keeps every text different, so storing equal texts once could not bring the total
    // under 65536.
    for (int i = 0; i < 40; ++i)
        long_names += u"<string name=\"s" + skin_tools::from_utf8(std::to_string(i)) +
                      u"\" value=\"" + std::u16string(1000, u'a' + char16_t(i % 26)) +
                      skin_tools::from_utf8(std::to_string(i)) + u"\"/>";
    struct Case {
        const char* what;
        std::u16string text;
        const char* message;
    };
    // FormMainX is refused because its name begins with that of another kind, FormMain. FormMain.b
    // has the same 240 x 268 size as FormMain, so neither could win the choice. 40000 is above
    // 32767, the largest 16-bit signed coordinate, and a name of 32 units leaves no room for its
    // terminating zero.
    const Case cases[] = {
        {"duplicate property",
         with(u"<int name=\"Height\" value=\"-20\"/>",
              u"<int name=\"Height\" value=\"1\"/><int name=\"Height\" value=\"2\"/>"),
         "duplicate"},
        {"duplicate control", with(u"<control name=\"Size\"/>", u"<control name=\"btnOk\"/>"),
         "duplicate"},
        {"more than 256 pictures",
         with(u"<picturefile name=\"button\"/>", u"<picturefile name=\"button\"/>" + many_pictures),
         "256"},
        {"texts beyond 64 KiB",
         with(u"<control name=\"Size\"/>", u"<control name=\"Size\">" + long_names + u"</control>"),
         "65536"},
        {"prefix kinds",
         with(u"<global name=\"Colors\">", u"<form name=\"FormMainX\"/><global name=\"Colors\">"),
         "prefix"},
        {"equal-size variants",
         with(u"<global name=\"Colors\">", u"<form name=\"FormMain.b\"><point name=\"Size\" "
                                           u"x=\"240\" y=\"268\"/></form><global name=\"Colors\">"),
         "winner"},
        {"escaping picture",
         with(u"<picturefile name=\"button\"/>",
              u"<picturefile name=\"button\"/><picturefile name=\"..\\x\"/>"),
         "leaves"},
        {"unlisted picture", with(u"file=\"button\"", u"file=\"other\""), "unlisted"},
        {"unlisted font",
         with(u"<font name=\"Font\" text=\"9 1 0 0 Tahoma\"/>",
              u"<font name=\"Font\" text=\"8 0 0 0 Tahoma\"/>"),
         "unlisted"},
        {"automatic control without node", with(u"control=\"btnOk\"", u"control=\"btnNo\""),
         "no control"},
        {"point out of range", with(u"x=\"240\"", u"x=\"40000\""), "not a number"},
        {"zero resolution", with(u"width=\"240\"", u"width=\"0\""), "not a number"},
        {"long skin name",
         with(u"name=\"Talkmesh_1.0\"", u"name=\"" + std::u16string(32, u'n') + u"\""), "32"},
        {"not XML", u"<skin", "well-formed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes;
        std::string error = compile(c.text, bytes);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(SkinCompilerTest, VariantsForDifferentDevicesOrSizesAreAccepted) {
    std::u16string text = kSource;
    // Replacing zero characters inserts the text. This puts Devices P on FormMain itself, the form
    // that holds the first auto line.
    text.replace(text.find(u"<auto "), 0, u"<string name=\"Devices\" value=\"P\"/>");
    // FormMain.tall differs in height, and FormMain.phone shares 240 x 268 with FormMain but names
    // device S where FormMain names P, so no two of them compete for the same place.
    text.replace(text.find(u"<global"), 0,
                 u"<form name=\"FormMain.tall\"><point name=\"Size\" x=\"240\" y=\"294\"/></form>"
                 u"<form name=\"FormMain.phone\"><point name=\"Size\" x=\"240\" y=\"268\"/>"
                 u"<string name=\"Devices\" value=\"S\"/></form>");
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(compile(text, bytes), "");
}

TEST_F(SkinCompilerTest, DumperRefusesDamagedFiles) {
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(compile(kSource, bytes), "");
    skin_tools::SkinSource out;
    std::string error;
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 539);
    EXPECT_FALSE(skin_tools::decompile_skin(cut, out, error));
    // Here the header is whole and the loss is at the end of the file, so checking the header
    // alone would let it through.
    std::vector<std::uint8_t> truncated(bytes.begin(), bytes.end() - 40);
    EXPECT_FALSE(skin_tools::decompile_skin(truncated, out, error));
}

TEST(SkinArtTest, DescriptionGivesFramedPicturesAtBothScales) {
    std::vector<skin_tools::ArtPicture> pictures;
    std::string error;
    ASSERT_TRUE(skin_tools::parse_art("# comment\n\nbutton 3 2 fill 1 2 3 frame 1 4 5 6\n",
                                      pictures, error))
        << error;
    ASSERT_EQ(pictures.size(), 1u);
    std::vector<std::uint8_t> one = skin_tools::render_art(pictures[0], 1);
    std::vector<std::uint8_t> two = skin_tools::render_art(pictures[0], 2);
    // Byte 18 of a BMP file is the low byte of its width: 3 pixels, or 6 at scale 2.
    EXPECT_EQ(one[18], 3);
    EXPECT_EQ(two[18], 6);
    // 54 bytes of headers, then two rows of 3 x 3 = 9 bytes, each padded to 12.
    EXPECT_EQ(one.size(), 54u + 2 * 12);
    EXPECT_FALSE(skin_tools::parse_art("a 0 1 fill 1 2 3\n", pictures, error));
    EXPECT_FALSE(skin_tools::parse_art("b 1 1 fill 1 2 300\n", pictures, error));
    pictures.clear();
    EXPECT_FALSE(skin_tools::parse_art("c 1 1 fill 1 2 3\nc 1 1 fill 1 2 3\n", pictures, error));
}

TEST(SkinArtTest, OpacityMakesTheFillTranslucentAndItsFrameStaysOpaque) {
    std::vector<skin_tools::ArtPicture> pictures;
    std::string error;
    ASSERT_TRUE(skin_tools::parse_art("glass 3 3 fill 200 100 50 opacity 25% frame 1 9 9 9\n",
                                      pictures, error))
        << error;
    std::vector<std::uint8_t> colour = skin_tools::render_art(pictures[0], 1);
    std::vector<std::uint8_t> mask = skin_tools::render_alpha_mask(pictures[0], 1);
    ASSERT_EQ(mask.size(), colour.size());
    // Rows of 3 pixels padded to 12 bytes, bottom-up: the middle pixel starts at 54 + 12 + 3.
    EXPECT_EQ(mask[54 + 12 + 3], 64);
    // The first pixel is the bottom left corner, so it belongs to the one-pixel frame.
    EXPECT_EQ(mask[54], 255);
    EXPECT_EQ(colour[54 + 12 + 3 + 2], 200); // red keeps its value; the mask says how much shows
    for (const char* bad : {"g 1 1 fill 1 2 3 opacity 101%\n", "g 1 1 fill 1 2 3 opacity 5\n",
                            "g 1 1 fill 1 2 3 opacity -5%\n", "g 1 1 fill 1 2 3 opacity %\n"}) {
        // All four are named g, so a picture left from an earlier round could cause a refusal of
        // its own.
        pictures.clear();
        EXPECT_FALSE(skin_tools::parse_art(bad, pictures, error)) << bad;
    }
}

// A check box is a square outline, not a ring: its corners' edge is drawn and its middle left
// empty, or holding the tick.
TEST(SkinArtTest, CheckBoxesAreSquareOutlinesEmptyOrTicked) {
    std::vector<skin_tools::ArtPicture> pictures;
    std::string error;
    ASSERT_TRUE(skin_tools::parse_art("off 20 20 fill 255 255 255 shape box 0 0 0 100%\n"
                                      "on 20 20 fill 255 255 255 shape ticked 0 0 0 100%\n"
                                      "ring 20 20 fill 255 255 255 shape ring 0 0 0 100%\n",
                                      pictures, error))
        << error;
    // The red byte of pixel (x, y) of a bottom-up 20-pixel-wide picture (rows of 60 bytes).
    const auto red = [](const std::vector<std::uint8_t>& bmp, int x, int y) {
        // The first row in the file is the lowest, hence 19 - y. Pixel (2, 2) has its red byte at
        // 54 + 17 * 60 + 6 + 2 = 1082.
        return bmp[54 + (19 - y) * 60 + x * 3 + 2];
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(pictures[i].name);
        const std::vector<std::uint8_t> bmp = skin_tools::render_art(pictures[i], 1);
        // Ink is black on a white fill, so a low red means a drawn line and a high one bare fill.
        EXPECT_LT(red(bmp, 10, 1), 64);   // the top edge
        EXPECT_LT(red(bmp, 2, 2), 128);   // the corner, which a ring leaves to the fill
        EXPECT_GT(red(bmp, 10, 16), 192); // inside, below the tick
    }
    EXPECT_GT(red(skin_tools::render_art(pictures[2], 1), 2, 2), 192);
    // The same pixel (9, 12) is bare in the empty box and inked in the ticked one.
    EXPECT_GT(red(skin_tools::render_art(pictures[0], 1), 9, 12), 192);
    EXPECT_LT(red(skin_tools::render_art(pictures[1], 1), 9, 12), 128); // the tick's bend
}

} // namespace

namespace {

TEST(SkinToolFiles, InputsThatAreNoFileAreRefusedWithAReason) {
    test_support::TempDeviceRoot root;
    const std::string folder = root.host_path("/Temp/folder");
    const std::string file = root.host_path("/Temp/skin.xml");
    std::filesystem::create_directories(folder);
    // The unnamed stream is closed at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(file, std::ios::binary) << "<Skin/>";
    const struct {
        std::string path;
        std::string error;
    } refused[] = {
        {folder, "is a folder, not a file"},
        {root.host_path("/Temp/missing.xml"), "no such file"},
    };
    for (const auto& c : refused) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(skin_tools::read_host_file(c.path, bytes, error));
        EXPECT_EQ(error, c.error);
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(skin_tools::read_host_file(file, bytes, error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<Skin/>");
}

} // namespace
