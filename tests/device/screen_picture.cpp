/*
 * Takes screenshots through devicectl, decodes PNG files into packed pixels and compares pictures
 * for the device tests. screenshot() and expect_like_reference() both load their files through
 * read_picture(), and the latter counts mismatches with differing(). A picture without pixels is
 * the sign of failure that passes between them.
 */
#include "tests/device/screen_picture.h"

#include "device/server/png_file.h"
#include "tests/device/device_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wall"
#pragma clang diagnostic ignored "-Wextra"
#pragma clang diagnostic ignored "-Wunused-function"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace device_test {

Picture read_picture(const std::string& path) {
    Picture picture;
    int channels = 0;
    // The last argument makes stb convert to three bytes a pixel whatever the file holds, which
    // the stride of 3 below relies on.
    unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (!data) {
        // Sizes may already be filled in when decoding fails; zeroing them keeps them in step with
        // the empty pixel vector.
        picture.width = picture.height = 0;
        return picture;
    }
    // Bytes 12 34 56 (hex) become 0x123456.
    for (int i = 0; i < picture.width * picture.height; ++i)
        picture.pixels.push_back(std::uint32_t(data[i * 3]) << 16 | data[i * 3 + 1] << 8 |
                                 data[i * 3 + 2]);
    stbi_image_free(data);
    return picture;
}

Picture screenshot() {
    // Inside the test's own root: tests run side by side.
    const std::string path = std::string(std::getenv("TALKMESH_DEVICE")) + "/screenshot.png";
    // EXPECT rather than ASSERT, as gtest's fatal macros need a function returning void; after a
    // failed command the code still goes on to read the file.
    EXPECT_EQ(devicectl({"sync"}).exit_code, 0);
    Finished shot = devicectl({"screenshot", path});
    EXPECT_EQ(shot.exit_code, 0) << shot.err;
    Picture picture = read_picture(path);
    if (picture.pixels.empty())
        ADD_FAILURE() << "the screenshot is no PNG";
    return picture;
}

int differing(const Picture& a, const Picture& b) {
    // One more than the larger area, so above any real count: 2x3 against 4x1 gives 7.
    if (a.width != b.width || a.height != b.height)
        return std::max(a.width * a.height, b.width * b.height) + 1;
    int count = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        count += a.pixels[i] != b.pixels[i];
    return count;
}

void blank(Picture& picture, int x, int y, int width, int height) {
    // Clamped to the picture: x -5 with width 10 paints columns 0 to 4.
    for (int row = std::max(y, 0); row < std::min(y + height, picture.height); ++row)
        for (int column = std::max(x, 0); column < std::min(x + width, picture.width); ++column)
            picture.pixels[std::size_t(row) * picture.width + column] = 0;
}

void expect_like_reference(const Picture& shot, const std::string& name, int tolerance) {
    const std::string reference = std::string(TALKMESH_TEST_REFERENCES) + "/" + name;
    // Only the variable's presence counts, not its value. The comparison below still runs, against
    // the file just written.
    if (std::getenv("TALKMESH_UPDATE_REFERENCES")) {
        std::string error;
        EXPECT_TRUE(device::write_png(reference, shot.pixels, shot.width, shot.height, error))
            << error;
    }
    const Picture expected = read_picture(reference);
    ASSERT_EQ(expected.width, shot.width) << reference;
    ASSERT_EQ(expected.height, shot.height) << reference;
    EXPECT_LE(differing(expected, shot), tolerance) << reference;
}

} // namespace device_test
