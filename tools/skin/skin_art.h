#pragma once
// The default skins' pictures, generated from a readable description rather than drawn by hand.
// One picture per line:
//   NAME WIDTH HEIGHT fill R G B [frame THICKNESS R G B]
// Blank lines and lines starting with "#" are skipped. Each picture is written as NAME.bmp at
// scale 1 and NAME_x2.bmp at scale 2 (24-bit BMP files).
#include <cstdint>
#include <string>
#include <vector>

namespace skin_tools {

struct ArtPicture {
    std::string name;
    int width = 0;
    int height = 0;
    std::uint8_t fill[3] = {};
    int frame = 0;
    std::uint8_t frame_colour[3] = {};
};

bool parse_art(const std::string& text, std::vector<ArtPicture>& out, std::string& error);
// The picture drawn at a scale, as a bottom-up 24-bit BMP file.
std::vector<std::uint8_t> render_art(const ArtPicture& picture, int scale);

} // namespace skin_tools
