/*
 * Builds a small skin in memory, compiles it and stores it with its picture under a device root,
 * so a demo program can load both by their handheld paths. write_skin fills a SkinSource with one
 * form and one stretched background, and hands the compiled bytes and a generated bitmap to
 * write_file. The picture's name and its cut points must agree with the bitmap.
 */
#include "tests/ui/forms/form_demo_skin.h"

#include "tests/platform/bmp_builder.h"
#include "tools/skin/skin_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace form_demo {

void write_file(const test_support::TempDeviceRoot& root, const std::string& handheld,
                const std::vector<std::uint8_t>& bytes) {
    // Maps the handheld path into the host folder that stands for the device.
    std::filesystem::path host = root.host_path(handheld);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void write_skin(const test_support::TempDeviceRoot& root, std::int16_t height) {
    skin_tools::SkinSource source;
    source.name = u"Talkmesh_1.0";
    source.resolutions = {{240, 320}};
    source.pictures = {u"frame"};
    skin_tools::Form demo;
    demo.name = u"FormDemo";
    demo.points = {{u"Size", {240, height}}, {u"SizeNoButtons", {240, height}}};
    // Mode 3 fills the work area on both axes.
    demo.integers = {{u"StartPosition", 3}};
    skin_tools::PictureProperty background;
    background.name = u"Background";
    background.picture = u"frame";
    // Four (x, y) corners: the outer edge at 0 and 8, the stretched middle from 3 to 5.
    const std::uint16_t points[8] = {0, 0, 3, 3, 5, 5, 8, 8};
    std::copy(points, points + 8, background.points);
    background.stretch = true;
    demo.pictures = {background};
    source.forms = {demo};
    std::vector<std::uint8_t> bytes;
    std::string error;
    // A failed ASSERT leaves only this function; the caller runs on without a skin.
    ASSERT_TRUE(skin_tools::compile_skin(source, bytes, error)) << error;
    write_file(root, "\\skins\\default\\default.skin", bytes);
    write_file(root, "\\skins\\default\\frame.bmp", picture_files::bmp24(8, 8, [](int x, int y) {
                   // Uses the same 3 and 5 as the cut points, so the stretched middle holds no
                   // frame pixels.
                   bool border = x < 3 || y < 3 || x >= 5 || y >= 5;
                   return border ? kFrame : kInside;
               }));
}

} // namespace form_demo
