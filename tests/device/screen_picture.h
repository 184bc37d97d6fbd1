#pragma once
// Screenshots of the device's screen in tests: taken after a sync, read back as pixels.
#include <cstdint>
#include <string>
#include <vector>

namespace device_test {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// Syncs the device, saves a screenshot inside the test's root and reads it; an empty picture
// (and a test failure) when that does not work.
Picture screenshot();
// A PNG file's pixels; an empty picture when it is missing or no PNG.
Picture read_picture(const std::string& path);
// The number of pixels in which two pictures differ; pictures of two sizes differ everywhere.
int differing(const Picture& a, const Picture& b);
// Paints a rectangle black: a part of the screen that varies from run to run (a score, a
// progress bar) is left out of comparisons this way.
void blank(Picture& picture, int x, int y, int width, int height);
// Expects the screen to look like the committed picture `name` of the references folder: up to
// `tolerance` pixels may differ, as text edges round differently with another build of the font.
// TALKMESH_UPDATE_REFERENCES=1 renews the picture instead.
void expect_like_reference(const Picture& shot, const std::string& name, int tolerance);

} // namespace device_test
