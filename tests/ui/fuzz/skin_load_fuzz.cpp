// Loads arbitrary bytes as a skin and runs every kind of lookup over it: the reader must miss,
// never read outside the file or loop. Lookups that would end the process on a broken
// installation are made only where the reader has found what they need.
#include "ui/skin/skin_file.h"
#include "ui/skin/skin_selection.h"

#include <cstddef>
#include <cstdint>

namespace {

// Each name is tried as every type of value, whatever the node really holds, so that mismatched
// types and absent names are exercised too. The results are dropped: a run fails by crashing or
// hanging, not by a wrong value.
void look_up_all(const ui::SkinFile& file, std::uint32_t node) {
    static const std::u16string names[] = {u"",           u"Size",    u"Devices",
                                           u"Fullscreen", u"Picture", u"Font",
                                           u"Caption",    u"btnOk",   u"Colors"};
    for (const auto& name : names) {
        std::int32_t i;
        std::int16_t x, y;
        std::u16string s;
        ui::SkinPictureRecord picture;
        ui::Colour colour;
        file.read_integer(node, name, i);
        file.read_point(node, name, x, y);
        file.read_string(node, name, s);
        file.read_picture(node, name, picture);
        file.read_color(node, name, colour);
        file.read_font(node, name, i);
    }
    for (int t = 0; t < ui::skin::kTableCount; ++t)
        for (std::uint32_t record : file.records(node, ui::skin::Table(t))) {
            std::u16string name;
            file.record_name(record, name);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs above 1,048,576 bytes are passed over to keep a single run short.
    if (size > (std::size_t(1) << 20))
        return 0;
    ui::SkinFile file{ui::SkinBytes(std::vector<std::uint8_t>(data, data + size))};
    // header() is used freely from here on, so input without one has to stop at this point.
    if (!file.has_header())
        return 0;
    std::vector<std::u16string> pictures, fonts;
    file.string_list(pictures, fonts);
    // Both kinds of device are tried, each with an empty name at 240x320 and a given one at
    // 480x640.
    for (bool smartphone : {false, true}) {
        int scale;
        ui::Point resolution;
        ui::choose_resolution(&file.header(), u"", {240, 320}, smartphone, scale, resolution);
        ui::choose_resolution(&file.header(), u"Talkmesh_1.0", {480, 640}, smartphone, scale,
                              resolution);
    }
    file.visit(file.header().form_root, [&](std::uint32_t form) {
        std::u16string name, control, cls;
        file.node_name(form, name);
        look_up_all(file, form);
        // The count comes from the arbitrary bytes and may be huge, so at most 64 are looked up
        // per form.
        for (std::uint32_t i = 0, n = file.auto_control_count(form); i < n && i < 64; ++i)
            file.auto_control(form, i, control, cls);
        file.find_node(file.control_root(form), u"btnOk");
        // Controls get the same lookups as the form that holds them; the global nodes get theirs
        // further down, from a root of their own.
        file.visit(file.control_root(form), [&](std::uint32_t c) {
            look_up_all(file, c);
            return true;
        });
        return true;
    });
    file.find_node(file.header().form_root, u"FormMain");
    file.visit(file.header().global_root, [&](std::uint32_t g) {
        look_up_all(file, g);
        return true;
    });
    return 0;
}
