/*
 * Turns text lines describing simple pictures into 24-bit BMP files, one for the colours and,
 * where a picture is not fully opaque, one for its opacity. parse_art makes one ArtPicture per
 * line and enforces the ranges the drawing code relies on. render_art and render_alpha_mask share
 * one renderer, which asks sample_pixel for each pixel and differs just in the bytes it stores.
 * Picture measures are multiplied by the scale, and glyphs are tested in a unit square with y
 * growing downwards, so one outline serves every size.
 */
#include "tools/skin/skin_art.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>

namespace skin_tools {
namespace {

// Edges are smoothed by sampling each pixel on a grid of this many points per side.
constexpr int kSamples = 4;

struct Vec {
    double x, y;
};

bool read_colour(std::istringstream& in, std::uint8_t out[3]) {
    for (int i = 0; i < 3; ++i) {
        // Read as an int because extracting into a byte would take a single character, and so that
        // 256 or -1 can be refused instead of wrapping.
        int v = -1;
        if (!(in >> v) || v < 0 || v > 255)
            return false;
        out[i] = std::uint8_t(v);
    }
    return true;
}

// Appends the low `bytes` bytes of v, lowest first, as BMP fields need: 0x1234 in 2 bytes becomes
// 0x34, 0x12.
void put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

// Inside the rectangle (x0, y0)-(x1, y1) with corners rounded by r.
bool in_round_rect(double x, double y, double x0, double y0, double x1, double y1, double r) {
    // This test also protects the clamps below, which need ordered bounds: a frame thicker than
    // half the picture gives an inner rectangle with x1 below x0, and no point gets past here.
    if (x < x0 || y < y0 || x >= x1 || y >= y1)
        return false;
    // The nearest point of the rectangle shrunk by r. Away from the corners at least one
    // difference is 0 and the other at most r, so the circle test can fail only in a corner. It
    // needs r to be at most half of each side, which parse_art ensures.
    const double cx = std::clamp(x, x0 + r, x1 - r);
    const double cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

double segment_distance(Vec p, Vec a, Vec b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // t is where p projects onto the line, 0 at a and 1 at b. Clamping it measures to the nearer
    // end beyond the segment, which gives strokes round ends. a and b must differ, or this divides
    // by zero.
    const double t =
        std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// Counts the edges that a ray from p towards larger x crosses; an odd count means inside. j starts
// at the last point, so the outline closes itself.
bool in_polygon(Vec p, const std::vector<Vec>& points) {
    bool inside = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Vec a = points[i], b = points[j];
        // The first condition skips edges that do not span p's height, horizontal ones included,
        // so the division never meets b.y equal to a.y.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Unlike in_polygon, the last point is not joined to the first.
bool near_polyline(Vec p, const std::vector<Vec>& points, double half_width) {
    for (std::size_t i = 1; i < points.size(); ++i)
        if (segment_distance(p, points[i - 1], points[i]) <= half_width)
            return true;
    return false;
}

double distance(Vec p, Vec c) {
    return std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y));
}

// The five-pointed star, made once.
const std::vector<Vec>& star() {
    static const std::vector<Vec> points = [] {
        std::vector<Vec> made;
        // Ten corners, 36 degrees apart, alternate between outer radius 0.5 and inner radius 0.2,
        // starting straight up. The centre sits at 0.54 because the lower tips reach less far: the
        // star spans about 0.04 to 0.94 in height.
        for (int i = 0; i < 10; ++i) {
            const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            const double r = i % 2 == 0 ? 0.5 : 0.2;
            made.push_back({0.5 + r * std::cos(angle), 0.54 + r * std::sin(angle)});
        }
        return made;
    }();
    return points;
}

// Whether a point of the unit square belongs to the glyph.
bool in_shape(const std::string& shape, Vec p) {
    if (shape == "circle")
        return distance(p, {0.5, 0.5}) <= 0.5;
    if (shape == "dot")
        return distance(p, {0.5, 0.5}) <= 0.3;
    // The band covers distances 0.34 to 0.50 from the centre, so the ring just touches the
    // square's sides.
    if (shape == "ring")
        return std::abs(distance(p, {0.5, 0.5}) - 0.42) <= 0.08;
    if (shape == "check")
        return near_polyline(p, {{0.1, 0.52}, {0.38, 0.8}, {0.9, 0.22}}, 0.09);
    if (shape == "cross")
        return near_polyline(p, {{0.15, 0.15}, {0.85, 0.85}}, 0.09) ||
               near_polyline(p, {{0.85, 0.15}, {0.15, 0.85}}, 0.09);
    if (shape == "left")
        return in_polygon(p, {{0.72, 0.12}, {0.24, 0.5}, {0.72, 0.88}});
    if (shape == "right" || shape == "play")
        return in_polygon(p, {{0.28, 0.12}, {0.76, 0.5}, {0.28, 0.88}});
    if (shape == "down")
        return in_polygon(p, {{0.12, 0.3}, {0.88, 0.3}, {0.5, 0.74}});
    if (shape == "up")
        return in_polygon(p, {{0.12, 0.7}, {0.88, 0.7}, {0.5, 0.26}});
    if (shape == "star")
        return in_polygon(p, star());
    // A round head over shoulders, which are the upper half of an ellipse centred at y 0.95.
    if (shape == "person")
        return distance(p, {0.5, 0.3}) <= 0.2 ||
               (p.y >= 0.56 && p.y <= 0.95 &&
                std::pow((p.x - 0.5) / 0.38, 2) + std::pow((p.y - 0.95) / 0.4, 2) <= 1);
    // The remainder restarts at 0.55, which makes two cells per axis, 0 to 0.45 and 0.55 to 1,
    // with a gap of 0.1.
    if (shape == "grid")
        return (std::fmod(p.x, 0.55) <= 0.45) && (std::fmod(p.y, 0.55) <= 0.45);
    if (shape == "bars") // a level meter: three bars rising to the right
        return (p.x <= 0.26 && p.y >= 0.6) || (p.x >= 0.37 && p.x <= 0.63 && p.y >= 0.35) ||
               (p.x >= 0.74 && p.y >= 0.1);
    if (shape == "square")
        return true;
    // A check box: a rounded square outline, empty or holding a tick.
    const bool box_edge = in_round_rect(p.x, p.y, 0.04, 0.04, 0.96, 0.96, 0.22) &&
                          !in_round_rect(p.x, p.y, 0.15, 0.15, 0.85, 0.85, 0.12);
    if (shape == "box")
        return box_edge;
    if (shape == "ticked")
        return box_edge || near_polyline(p, {{0.27, 0.5}, {0.44, 0.67}, {0.75, 0.33}}, 0.075);
    return false;
}

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// One pixel of the picture at `scale`, averaged over its sample grid; a is the opacity.
Rgba sample_pixel(const ArtPicture& p, int scale, int px, int py) {
    const double width = p.width * scale, height = p.height * scale;
    const double radius = p.radius * scale, frame = p.frame * scale;
    // A size in pixels wins over the percentage. At scale 2 a 20 by 10 picture with 60% gets a
    // glyph of min(40, 20) * 0.6 = 12 pixels.
    const double side =
        p.shape_pixels ? p.shape_pixels * scale : std::min(width, height) * p.shape_percent / 100.0;
    // A given position is the glyph's centre, not its corner, and scales with the picture.
    const double cx = p.shape_placed ? p.shape_x * scale : width / 2;
    const double cy = p.shape_placed ? p.shape_y * scale : height / 2;
    const double sx = cx - side / 2, sy = cy - side / 2;
    Rgba sum;
    for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
            // Samples lie at 1/8, 3/8, 5/8 and 7/8 of the pixel on each axis.
            const double x = px + (i + 0.5) / kSamples, y = py + (j + 0.5) / kSamples;
            if (!in_round_rect(x, y, 0, 0, width, height, radius))
                continue;
            // The gradient runs from 0 at the top towards 1 at the bottom; a picture one pixel
            // high keeps the top colour.
            const double t = height > 1 ? y / height : 0;
            double c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = p.fill[k] + (p.fill_bottom[k] - p.fill[k]) * t;
            // The frame is what lies inside the outline but outside the same outline moved in by
            // the frame's thickness.
            const bool in_frame =
                frame > 0 && !in_round_rect(x, y, frame, frame, width - frame, height - frame,
                                            std::max(radius - frame, 0.0));
            const Vec in_glyph = {(x - sx) / side, (y - sy) / side};
            // The unit square must be checked here, since some glyphs have no limits of their own:
            // "square" accepts every point and "grid" would repeat.
            const bool on_shape = !p.shape.empty() && in_glyph.x >= 0 && in_glyph.x < 1 &&
                                  in_glyph.y >= 0 && in_glyph.y < 1 && in_shape(p.shape, in_glyph);
            // The frame covers the glyph and the glyph covers the fill. Opacity thins the fill
            // alone, and `clear` drops it, so frame and glyph stay solid.
            double weight = 1;
            if (in_frame)
                std::copy(p.frame_colour, p.frame_colour + 3, c);
            else if (on_shape)
                std::copy(p.shape_colour, p.shape_colour + 3, c);
            else if (p.clear)
                continue;
            else
                weight = p.opacity / 100.0;
            sum.r += weight * c[0], sum.g += weight * c[1], sum.b += weight * c[2];
            sum.a += weight;
        }
    }
    // Dividing by the weight rather than the sample count keeps an edge pixel's colour undiluted.
    // With 4 of 16 samples covered by solid red, the colour is still full red and a is 0.25. A
    // pixel without weight skips the division.
    if (sum.a > 0)
        sum.r /= sum.a, sum.g /= sum.a, sum.b /= sum.a;
    sum.a /= kSamples * kSamples;
    return sum;
}

// The pixels start at 54, after a 14-byte file header and a 40-byte info header. The positive
// height tells readers that the bottom row comes first, so render must write rows in that order.
std::vector<std::uint8_t> bmp_header(int width, int height, std::uint32_t image) {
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
    return b;
}

// A bottom-up 24-bit BMP whose pixels `colour_of` gives as blue, green, red.
template <typename ColourOf>
std::vector<std::uint8_t> render(const ArtPicture& p, int scale, ColourOf colour_of) {
    const int width = p.width * scale, height = p.height * scale;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16.
    const std::uint32_t stride = std::uint32_t(width * 3 + 3) & ~3u;
    std::vector<std::uint8_t> b = bmp_header(width, height, stride * std::uint32_t(height));
    for (int row = height - 1; row >= 0; --row) {
        const std::size_t start = b.size();
        for (int x = 0; x < width; ++x) {
            const Rgba c = sample_pixel(p, scale, x, row);
            colour_of(c, b);
        }
        // Adds the padding. `colour_of` must append exactly three bytes per pixel, or this would
        // cut or shift the row.
        b.resize(start + stride, 0);
    }
    return b;
}

std::uint8_t byte_of(double v) {
    return std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

// Each name needs a branch in in_shape: parse_art accepts whatever is listed here, and a kind
// without a branch would draw nothing.
const std::vector<std::string>& shape_names() {
    static const std::vector<std::string> names = {
        "circle", "dot",  "ring",   "check", "cross", "left",   "right", "play",  "down",
        "up",     "star", "person", "grid",  "bars",  "square", "box",   "ticked"};
    return names;
}

// Appends to `out` without clearing it, and stops at the first bad line, leaving the pictures
// parsed before it. A full line looks like "ok 20 20 fill 0 0 0 radius 4 shape check 255 255 255
// 60% at 10 10".
bool parse_art(const std::string& text, std::vector<ArtPicture>& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream in(line);
        ArtPicture p;
        // Blank and # lines are skipped but still counted, so error messages give the line's real
        // number.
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
        // Equal top and bottom colours make a flat fill unless "to" follows.
        std::copy(p.fill, p.fill + 3, p.fill_bottom);
        while (in >> word) {
            if (word == "to") {
                if (!read_colour(in, p.fill_bottom))
                    return fail("expected to R G B");
            } else if (word == "frame") {
                if (!(in >> p.frame) || p.frame < 1 || !read_colour(in, p.frame_colour))
                    return fail("expected frame THICKNESS R G B");
            } else if (word == "radius") {
                if (!(in >> p.radius) || p.radius < 1 || 2 * p.radius > std::min(p.width, p.height))
                    return fail("expected radius N, at most half the shorter side");
            } else if (word == "shape") {
                const auto& names = shape_names();
                if (!(in >> p.shape) ||
                    std::find(names.begin(), names.end(), p.shape) == names.end())
                    return fail("expected shape KIND R G B with a known kind");
                if (!read_colour(in, p.shape_colour))
                    return fail("expected shape KIND R G B");
                // The size is optional, so one word is tried and the stream goes back if it is
                // something else. In "shape check 0 0 0 clear" the word "clear" is thus read again
                // by the outer loop.
                std::streampos at = in.tellg();
                std::string size;
                if (in >> size && size.size() > 1 && size.back() == '%') {
                    p.shape_percent = std::atoi(size.c_str());
                    if (p.shape_percent < 10 || p.shape_percent > 100)
                        return fail("a shape's size is 10% to 100%");
                } else if (size.size() > 2 && size.substr(size.size() - 2) == "px") {
                    p.shape_pixels = std::atoi(size.c_str());
                    if (p.shape_pixels < 1 || p.shape_pixels > 4096)
                        return fail("a shape's size is 1px to 4096px");
                } else {
                    in.clear();
                    in.seekg(at);
                }
                // Taken again after the size, so that going back for a missing "at" does not
                // reread the size.
                at = in.tellg();
                if (in >> word && word == "at") {
                    if (!(in >> p.shape_x >> p.shape_y))
                        return fail("expected at X Y");
                    p.shape_placed = true;
                } else {
                    in.clear();
                    in.seekg(at);
                }
            } else if (word == "opacity") {
                std::string size;
                // The first non-digit must be the final %, which refuses "-5%" and "5.5%" before
                // atoi sees them.
                if (!(in >> size) || size.size() < 2 || size.back() != '%' ||
                    size.find_first_not_of("0123456789") != size.size() - 1 ||
                    std::atoi(size.c_str()) > 100)
                    return fail("expected opacity N%, 0% to 100%");
                p.opacity = std::atoi(size.c_str());
            } else if (word == "clear") {
                p.clear = true;
            } else {
                return fail("unexpected \"" + word + "\"");
            }
        }
        // Names already in `out` when the call began count as duplicates too.
        for (const ArtPicture& other : out)
            if (other.name == p.name)
                return fail("duplicate picture " + p.name);
        out.push_back(p);
    }
    return true;
}

std::vector<std::uint8_t> render_art(const ArtPicture& p, int scale) {
    // Where the picture is transparent it is white, as masked art is drawn.
    return render(p, scale, [](const Rgba& c, std::vector<std::uint8_t>& b) {
        // A partly covered pixel keeps its undiluted colour here; its coverage is stored in the
        // mask, so both must be rendered at the same scale.
        const bool clear = c.a == 0;
        b.push_back(clear ? 255 : byte_of(c.b));
        b.push_back(clear ? 255 : byte_of(c.g));
        b.push_back(clear ? 255 : byte_of(c.r));
    });
}

std::vector<std::uint8_t> render_alpha_mask(const ArtPicture& p, int scale) {
    // Without rounded corners, `clear` or reduced opacity every sample has full weight, so the
    // mask would be all 255; an empty result stands for that.
    if (p.radius == 0 && !p.clear && p.opacity == 100)
        return {};
    return render(p, scale, [](const Rgba& c, std::vector<std::uint8_t>& b) {
        // Coverage 0.25 becomes 63.75 and is stored as 64 in all three channels.
        const std::uint8_t a = byte_of(c.a * 255);
        b.insert(b.end(), {a, a, a});
    });
}

} // namespace skin_tools
