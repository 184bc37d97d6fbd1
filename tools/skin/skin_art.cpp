#include "tools/skin/skin_art.h"

#include <sstream>

namespace skin_tools {
namespace {

bool read_colour(std::istringstream& in, std::uint8_t out[3]) {
    for (int i = 0; i < 3; ++i) {
        int v = -1;
        if (!(in >> v) || v < 0 || v > 255)
            return false;
        out[i] = std::uint8_t(v);
    }
    return true;
}

void put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

} // namespace

bool parse_art(const std::string& text, std::vector<ArtPicture>& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream in(line);
        ArtPicture p;
        if (!(in >> p.name) || p.name[0] == '#')
            continue;
        std::string word;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (!(in >> p.width >> p.height) || p.width < 1 || p.height < 1 || p.width > 4096 ||
            p.height > 4096)
            return fail("width and height must be 1 to 4096");
        if (!(in >> word) || word != "fill" || !read_colour(in, p.fill))
            return fail("expected fill R G B");
        if (in >> word) {
            if (word != "frame" || !(in >> p.frame) || p.frame < 1 ||
                !read_colour(in, p.frame_colour))
                return fail("expected frame THICKNESS R G B");
        }
        if (in >> word)
            return fail("unexpected \"" + word + "\"");
        for (const ArtPicture& other : out)
            if (other.name == p.name)
                return fail("duplicate picture " + p.name);
        out.push_back(p);
    }
    return true;
}

std::vector<std::uint8_t> render_art(const ArtPicture& p, int scale) {
    int width = p.width * scale, height = p.height * scale, frame = p.frame * scale;
    std::uint32_t stride = std::uint32_t(width * 3 + 3) & ~3u;
    std::uint32_t image = stride * std::uint32_t(height);
    std::vector<std::uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    put(b, 54 + image, 4);
    put(b, 0, 4);
    put(b, 54, 4);
    put(b, 40, 4);
    put(b, std::uint32_t(width), 4);
    put(b, std::uint32_t(height), 4);
    put(b, 1, 2);
    put(b, 24, 2);
    put(b, 0, 4);
    put(b, image, 4);
    put(b, 2835, 4);
    put(b, 2835, 4);
    put(b, 0, 4);
    put(b, 0, 4);
    for (int row = height - 1; row >= 0; --row) {
        std::size_t start = b.size();
        for (int x = 0; x < width; ++x) {
            bool edge = x < frame || row < frame || x >= width - frame || row >= height - frame;
            const std::uint8_t* c = edge ? p.frame_colour : p.fill;
            b.push_back(c[2]);
            b.push_back(c[1]);
            b.push_back(c[0]);
        }
        b.resize(start + stride, 0);
    }
    return b;
}

} // namespace skin_tools
