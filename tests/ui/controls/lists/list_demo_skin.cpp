/*
 * Builds a skin source in memory, compiles it into the device root's default skin and draws the
 * bitmaps it refers to, pixel by pixel. write_skin describes the list's form and the shared scroll
 * bar parts, then has add_combo append the combo's forms and parts to the same source. Elements
 * find each other, their pictures and their font by name, so a name has to be spelled alike
 * wherever it is used. The files are written after the source has compiled, the skin first and
 * then its bitmaps.
 */
#include "tests/ui/controls/lists/list_demo_skin.h"

#include "tests/platform/bmp_builder.h"
#include "tools/skin/skin_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace list_demo {
namespace {

// Colours of the drawn bitmaps; the text colours are set in the skin itself. kSpace serves twice,
// for the bars' space and for the face of the pressed combo button.
constexpr std::uint32_t kPage = 0xF4F4F0, kEdge = 0x8890A0, kWhite = 0xFFFFFF, kButton = 0xC8CCD4,
                        kGlyph = 0x404850, kSpace = 0xE4E8EE, kThumbEdge = 0x5870A0,
                        kThumb = 0x90A8D0, kSelection = 0x3A6EA5, kHighlight = 0xD6E4F5;

// Takes the bare picture name and adds the skin's folder and ".bmp". Binary mode keeps the bytes
// from being changed as line ends, and the temporary stream closes the file before the function
// returns.
void write(const test_support::TempDeviceRoot& root, const std::string& name,
           const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path host = root.host_path("\\skins\\default\\" + name + ".bmp");
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The eight numbers are four x, y points in the bitmap: the outer top left, the inner top left,
// the inner bottom right and the outer bottom right. What lies between outer and inner keeps its
// size when the picture is stretched.
skin_tools::PictureProperty picture(const std::u16string& property, const std::u16string& file,
                                    std::array<std::uint16_t, 8> points, bool stretch = true) {
    skin_tools::PictureProperty p;
    p.name = property;
    p.picture = file;
    std::copy(points.begin(), points.end(), p.points);
    p.stretch = stretch;
    return p;
}

// A 12 x 12 arrow button pointing by (dx, dy).
std::vector<std::uint8_t> arrow(int dx, int dy) {
    return picture_files::bmp24(12, 12, [=](int x, int y) {
        if (x == 0 || y == 0 || x == 11 || y == 11)
            return kEdge;
        // Along the arrow from its base (0) to its point (3), and across it.
        const int along = dy != 0 ? (dy < 0 ? 7 - y : y - 4) : (dx < 0 ? 7 - x : x - 4);
        // 5.5 is the middle of 12 pixels. At the base the limit is 3.5, so pixels 2 to 9 are
        // drawn; at the point it is 0.5, which leaves pixels 5 and 6. When dy is set, dx plays no
        // part.
        const double across = std::abs((dy != 0 ? x : y) - 5.5);
        return along >= 0 && along <= 3 && across <= 3.5 - along ? kGlyph : kButton;
    });
}

// A global element that others name in their "Kind" strings. It starts with its normal picture,
// and callers add what else the part needs.
skin_tools::Element part(const std::u16string& name, const skin_tools::PictureProperty& normal) {
    skin_tools::Element e;
    e.name = name;
    e.pictures = {normal};
    return e;
}

// A 22 x 26 button with a down arrow, sunk when `pressed`.
std::vector<std::uint8_t> combo_button(bool pressed) {
    return picture_files::bmp24(22, 26, [=](int x, int y) {
        if (x == 0 || y == 0 || x == 21 || y == 25)
            return kEdge;
        // The arrow takes rows 10 to 14, or 11 to 15 when pressed, which with the darker face
        // makes it look sunk. It narrows from 10 pixels (x 6 to 15) to 2 (x 10 and 11).
        const int along = y - 10 - (pressed ? 1 : 0);
        const double across = std::abs(x - 10.5);
        if (along >= 0 && along <= 4 && across <= 4.5 - along)
            return kGlyph;
        return pressed ? kSpace : kButton;
    });
}

// The form "FormChoice": a label over the combo "cmb", whose popup holds a list of rows 24 high.
void add_combo(skin_tools::SkinSource& source, const char16_t* font, std::int16_t height) {
    // Inner and outer corners coincide, so the whole 4 x 4 bitmap stretches; being of one colour,
    // it shows no distortion.
    const std::array<std::uint16_t, 8> whole4 = {0, 0, 0, 0, 4, 4, 4, 4};
    // Keeps 2 pixels at each side of an 8 x 8 bitmap and stretches the 4 x 4 middle, so the thin
    // frame stays thin at every size.
    const std::array<std::uint16_t, 8> framed = {0, 0, 2, 2, 6, 6, 8, 8};
    const ui::Colour ink{30, 42, 62, 255};
    skin_tools::Form form;
    form.name = u"FormChoice";
    form.points = {{u"Size", {240, height}}, {u"SizeNoButtons", {240, height}}};
    form.integers = {{u"StartPosition", 3}};
    form.pictures = {picture(u"Background", u"page", whole4)};
    form.autos = {{u"frmLabel", u"Auto.Frame"}};
    skin_tools::Element label;
    label.name = u"frmLabel";
    label.points = {{u"Position", {10, 12}}, {u"Size", {220, 20}}};
    label.strings = {{u"Text", u"Language"}, {u"HAlignment", u"LEFT"}};
    label.fonts = {{u"Normal", font}};
    label.colors = {{u"Normal", ink}};
    skin_tools::Element combo;
    combo.name = u"cmb";
    // The popup's 122 is five whole rows: 5 * 24 = 120, plus the list's border of 1 above and
    // below. A change of the row height or the border has to be carried over to the three places
    // that say 122.
    combo.points = {{u"Position", {10, 34}}, {u"Size", {220, 26}}, {u"DropdownSize", {0, 122}}};
    combo.integers = {{u"ButtonWidth", 22}};
    combo.strings = {{u"ButtonKind", u"CmbButton"},
                     {u"EditKind", u"CmbEdit"},
                     {u"ListKind", u"CmbList"},
                     {u"DropdownForm", u"DropChoice"}};
    form.controls = {label, combo};
    source.forms.push_back(form);

    // The popup's form has a size but no controls; the list shown in it is described by the
    // combo's ListKind, "CmbList".
    skin_tools::Form drop;
    drop.name = u"DropChoice";
    drop.points = {{u"Size", {220, 122}}, {u"SizeNoButtons", {220, 122}}};
    source.forms.push_back(drop);

    // Matches the combo's ButtonWidth of 22 and its height of 26, since the button's pictures are
    // not stretched.
    const std::array<std::uint16_t, 8> button = {0, 0, 0, 0, 22, 26, 22, 26};
    skin_tools::Element push = part(u"CmbButton", picture(u"Normal", u"cmb_button", button, false));
    push.pictures.push_back(picture(u"Pressed", u"cmb_button_down", button, false));
    skin_tools::Element edit = part(u"CmbEdit", picture(u"Normal", u"list_back", framed));
    edit.points = {{u"BorderMin", {6, 0}}};
    edit.strings = {{u"HAlignment", u"LEFT"}};
    edit.fonts = {{u"Normal", font}};
    edit.colors = {{u"Normal", ink}};
    skin_tools::Element list = part(u"CmbList", picture(u"Normal", u"list_back", framed));
    list.points = {{u"Position", {0, 0}}, {u"Size", {220, 122}}, {u"BorderMin", {1, 1}}};
    list.integers = {{u"ItemHeight", 24}, {u"ScrollWidth", 12}, {u"Indent", 5}};
    // "VBar" is not defined here: it comes from the globals that write_skin sets, so the popup
    // scrolls with the same bar as the long list.
    list.strings = {
        {u"KindScroll", u"VBar"}, {u"AnchorX", u"BOTH_SIDE"}, {u"AnchorY", u"BOTH_SIDE"}};
    list.pictures.push_back(picture(u"ItemSelection", u"item_sel", whole4));
    list.pictures.push_back(picture(u"ItemHighlight", u"item_hi", whole4));
    list.fonts = {{u"ItemNormal", font}, {u"ItemSelection", font}, {u"ItemHighlight", font}};
    list.colors = {{u"ItemNormal", ink},
                   {u"ItemSelection", ui::Colour{255, 255, 255, 255}},
                   {u"ItemHighlight", ink}};
    source.globals.insert(source.globals.end(), {push, edit, list});
}

// The direction picks the arrows and the thumb, while "Space" serves both bars. The button size of
// 12 is that of the arrow bitmaps and of the lists' ScrollWidth.
skin_tools::Element bar(const std::u16string& name, bool vertical) {
    skin_tools::Element e;
    e.name = name;
    e.integers = {{u"Vertical", vertical ? 1 : 0}, {u"MinButtonSize", 12}, {u"MaxButtonSize", 12}};
    e.strings = {{u"KindMin", vertical ? u"ArrowUp" : u"ArrowLeft"},
                 {u"KindMax", vertical ? u"ArrowDown" : u"ArrowRight"},
                 {u"KindSpace", u"Space"},
                 {u"KindTrack", vertical ? u"ThumbV" : u"ThumbH"}};
    return e;
}

} // namespace

void write_skin(const test_support::TempDeviceRoot& root, std::int16_t height) {
    skin_tools::SkinSource source;
    source.name = u"Talkmesh_1.0";
    source.resolutions = {{240, 320}};
    // Each name here has a write() further down that draws its bitmap; a new picture needs both.
    source.pictures = {u"page",  u"list_back", u"item_sel",   u"item_hi",
                       u"up",    u"down",      u"left",       u"right",
                       u"space", u"thumb",     u"cmb_button", u"cmb_button_down"};
    const char16_t* font = u"9 0 0 0 Tahoma";
    source.fonts = {font};

    const std::array<std::uint16_t, 8> whole4 = {0, 0, 0, 0, 4, 4, 4, 4};
    skin_tools::Form form;
    form.name = u"FormList";
    form.points = {{u"Size", {240, height}}, {u"SizeNoButtons", {240, height}}};
    form.integers = {{u"StartPosition", 3}};
    form.pictures = {picture(u"Background", u"page", whole4)};

    skin_tools::Element list;
    list.name = u"lst";
    // Leaves 6 pixels free on each side: 240 - 12 = 228 wide, and a height of 268 gives a list 256
    // high. The cast is needed because the subtraction yields an int, which braces refuse to
    // narrow.
    list.points = {{u"Position", {6, 6}},
                   {u"Size", {228, std::int16_t(height - 12)}},
                   {u"BorderMin", {3, 3}},
                   {u"ScrollBorderMin", {1, 0}}};
    list.integers = {{u"ItemHeight", 24}, {u"ScrollWidth", 12}};
    list.strings = {{u"KindScroll", u"VBar"}, {u"KindHScroll", u"HBar"}};
    list.pictures = {picture(u"Normal", u"list_back", {0, 0, 2, 2, 6, 6, 8, 8}),
                     picture(u"ItemSelection", u"item_sel", whole4),
                     picture(u"ItemHighlight", u"item_hi", whole4)};
    list.fonts = {{u"ItemNormal", font}, {u"ItemSelection", font}, {u"ItemHighlight", font}};
    list.colors = {{u"ItemNormal", ui::Colour{30, 42, 62, 255}},
                   {u"ItemSelection", ui::Colour{255, 255, 255, 255}},
                   {u"ItemHighlight", ui::Colour{30, 42, 62, 255}}};
    form.controls = {list};
    source.forms = {form};

    const std::array<std::uint16_t, 8> button = {0, 0, 0, 0, 12, 12, 12, 12};
    source.globals = {
        bar(u"VBar", true),
        bar(u"HBar", false),
        part(u"ArrowUp", picture(u"Normal", u"up", button, false)),
        part(u"ArrowDown", picture(u"Normal", u"down", button, false)),
        part(u"ArrowLeft", picture(u"Normal", u"left", button, false)),
        part(u"ArrowRight", picture(u"Normal", u"right", button, false)),
        part(u"Space", picture(u"Normal", u"space", whole4)),
        // The thumb's ends stay 4 long along its bar.
        part(u"ThumbV", picture(u"Normal", u"thumb", {0, 0, 0, 4, 12, 8, 12, 12})),
        part(u"ThumbH", picture(u"Normal", u"thumb", {0, 0, 4, 0, 8, 12, 12, 12})),
    };
    // Has to follow the assignments to source.forms and source.globals, which would otherwise
    // overwrite what add_combo appends, and to come before the compiling.
    add_combo(source, font, height);
    std::vector<std::uint8_t> bytes;
    std::string error;
    // On a failure ASSERT_TRUE leaves write_skin before any file is written, but the calling test
    // goes on unless it checks for the failure itself.
    ASSERT_TRUE(skin_tools::compile_skin(source, bytes, error)) << error;
    std::filesystem::path skin = root.host_path("\\skins\\default\\default.skin");
    std::filesystem::create_directories(skin.parent_path());
    std::ofstream(skin, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    // 4 x 4 is the size that whole4 spans.
    auto solid = [](std::uint32_t colour) {
        return picture_files::bmp24(4, 4, [=](int, int) { return colour; });
    };
    write(root, "page", solid(kPage));
    write(root, "item_sel", solid(kSelection));
    write(root, "item_hi", solid(kHighlight));
    write(root, "space", solid(kSpace));
    // The frame is 1 pixel wide and so lies within the 2 pixels that stretching keeps. The combo's
    // edit and popup list use this bitmap too.
    write(root, "list_back", picture_files::bmp24(8, 8, [](int x, int y) {
              return x == 0 || y == 0 || x == 7 || y == 7 ? kEdge : kWhite;
          }));
    // One bitmap for both thumbs: ThumbV keeps 4 pixels at the top and bottom, ThumbH 4 at the
    // left and right, so the rim at the ends stays 1 pixel thick however long the thumb grows.
    write(root, "thumb", picture_files::bmp24(12, 12, [](int x, int y) {
              return x == 0 || y == 0 || x == 11 || y == 11 ? kThumbEdge : kThumb;
          }));
    write(root, "up", arrow(0, -1));
    write(root, "down", arrow(0, 1));
    write(root, "left", arrow(-1, 0));
    write(root, "right", arrow(1, 0));
    write(root, "cmb_button", combo_button(false));
    write(root, "cmb_button_down", combo_button(true));
}

} // namespace list_demo
