#pragma once
// The default skins' pictures, generated from a readable description rather than drawn by hand.
// One picture per line:
//   NAME WIDTH HEIGHT fill R G B [to R G B] [frame THICKNESS R G B] [radius N]
//        [clear | opacity N%] [shape KIND R G B [SIZE% | SIZEpx] [at X Y]]
// "to" shades the fill from top to bottom, "radius" rounds the corners, "clear" leaves the fill
// transparent and "opacity" lets what lies below show through it (the picture then gets an alpha
// mask; frame and glyph stay opaque), "shape" draws a glyph (KIND: see
// shape_names) of SIZE% of the shorter side (default 60) or SIZE pixels, centred in the picture
// or at X Y. Blank lines and lines starting with "#" are skipped. Each
// picture is written as NAME.bmp at scale 1 and NAME_x2.bmp at scale 2 (24-bit BMP files), with
// NAME_8.bmp and NAME_x2_8.bmp (opacity in the blue channel) when it is not opaque everywhere.
#include <cstdint>
#include <string>
#include <vector>

namespace skin_tools {

struct ArtPicture {
    std::string name;
    int width = 0;
    int height = 0;
    std::uint8_t fill[3] = {};
    std::uint8_t fill_bottom[3] = {};
    int frame = 0;
    std::uint8_t frame_colour[3] = {};
    int radius = 0;
    std::string shape;
    std::uint8_t shape_colour[3] = {};
    int shape_percent = 60;
    int shape_pixels = 0; // overrides the percentage when set
    bool clear = false;
    int opacity = 100; // of the fill, in percent
    bool shape_placed = false;
    int shape_x = 0;
    int shape_y = 0;
};

// The glyphs a picture can carry.
const std::vector<std::string>& shape_names();

bool parse_art(const std::string& text, std::vector<ArtPicture>& out, std::string& error);
// The picture drawn at a scale, as a bottom-up 24-bit BMP file.
std::vector<std::uint8_t> render_art(const ArtPicture& picture, int scale);
// Its opacity mask at a scale, or nothing when the picture is opaque everywhere.
std::vector<std::uint8_t> render_alpha_mask(const ArtPicture& picture, int scale);

} // namespace skin_tools
