/*
 * Describes a skin with one form and one edit in memory, compiles it, and writes the result with
 * its four bitmaps into the device root's default skin folder. The picture names in the
 * description must match the bitmap files written at the end. The slicing points and the painted
 * frames share one measure, a 2-pixel edge on a 6 x 6 picture, so they can only be changed
 * together.
 */
#include "tests/ui/controls/edit_demo_skin.h"

#include "tests/platform/bmp_builder.h"
#include "tests/ui/forms/form_demo_skin.h"
#include "tools/skin/skin_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace edit_demo {
namespace {

// A 6 x 6 picture: a 2-pixel `edge` around `inside`.
std::vector<std::uint8_t> framed(std::uint32_t edge, std::uint32_t inside) {
    // Pixels 2 and 3 on each axis are inside, which leaves a 2 x 2 middle.
    return picture_files::bmp24(
        6, 6, [=](int x, int y) { return x < 2 || y < 2 || x >= 4 || y >= 4 ? edge : inside; });
}

// The whole picture, its 2-pixel edges kept and its middle stretched.
skin_tools::PictureProperty nine_slice(const std::u16string& property,
                                       const std::u16string& picture) {
    skin_tools::PictureProperty p;
    p.name = property;
    p.picture = picture;
    // Four x,y pairs that cut both axes at 0, 2, 4 and 6.
    const std::uint16_t points[8] = {0, 0, 2, 2, 4, 4, 6, 6};
    std::copy(points, points + 8, p.points);
    p.stretch = true;
    return p;
}

} // namespace

void write_skin(const test_support::TempDeviceRoot& root, std::int16_t height) {
    skin_tools::SkinSource source;
    source.name = u"Talkmesh_1.0";
    source.resolutions = {{240, 320}};
    source.pictures = {u"page", u"field", u"focused", u"selection"};
    source.fonts = {u"10 0 0 0 Tahoma"};
    skin_tools::Form form;
    form.name = u"FormEdit";
    form.points = {{u"Size", {240, height}}, {u"SizeNoButtons", {240, height}}};
    form.integers = {{u"StartPosition", 3}};
    form.pictures = {nine_slice(u"Background", u"page")};
    skin_tools::Element edit;
    edit.name = u"edit";
    edit.points = {{u"Position", {20, 40}}, {u"Size", {200, 26}}, {u"BorderMin", {5, 3}}};
    edit.strings = {{u"Text", u"Voice"}};
    // The normal and the focused picture are sliced alike and differ only in the colour of their
    // edge.
    edit.pictures = {nine_slice(u"Normal", u"field"), nine_slice(u"NormalFocused", u"focused"),
                     nine_slice(u"Selection", u"selection")};
    edit.fonts = {{u"Normal", u"10 0 0 0 Tahoma"}};
    edit.colors = {{u"Normal", {0x10, 0x10, 0x10, 255}},
                   {u"SelectionFocused", {0xFF, 0xFF, 0xFF, 255}}};
    form.controls = {edit};
    source.forms = {form};
    std::vector<std::uint8_t> bytes;
    std::string error;
    // On failure this returns from write_skin at once, before any file is written; the caller goes
    // on and has to check for the failure itself.
    ASSERT_TRUE(skin_tools::compile_skin(source, bytes, error)) << error;
    form_demo::write_file(root, "\\skins\\default\\default.skin", bytes);
    // Edge and inside in the same colour give a plain picture.
    form_demo::write_file(root, "\\skins\\default\\page.bmp", framed(kPage, kPage));
    form_demo::write_file(root, "\\skins\\default\\field.bmp", framed(kFrame, kField));
    form_demo::write_file(root, "\\skins\\default\\focused.bmp", framed(kFocusFrame, kField));
    form_demo::write_file(root, "\\skins\\default\\selection.bmp", framed(kSelection, kSelection));
}

} // namespace edit_demo
