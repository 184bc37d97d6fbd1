#pragma once
// Skin pictures for control tests: one property that stretches a whole picture over what it
// paints, and the ink of a painted area.
#include "tests/ui/draw/paint_fixture.h"
#include "tools/skin/skin_source.h"

#include <string>
#include <vector>

namespace controls_test {

// The property `property` showing all of picture `picture` (width x height), stretched.
inline skin_tools::PictureProperty stretched(const std::u16string& property,
                                             const std::u16string& picture, int width = 1,
                                             int height = 1) {
    skin_tools::PictureProperty p;
    p.name = property;
    p.picture = picture;
    const std::uint16_t w = std::uint16_t(width), h = std::uint16_t(height);
    const std::uint16_t points[8] = {0, 0, 0, 0, w, h, w, h};
    std::copy(points, points + 8, p.points);
    p.stretch = true;
    return p;
}

// Where letter `ink` lies in painted rows: left, top, right and bottom edges (right and bottom
// excluded); all -1 when it is nowhere.
struct Ink {
    int left = -1, top = -1, right = -1, bottom = -1;
    friend bool operator==(const Ink&, const Ink&) = default;
};

inline Ink ink_of(const std::vector<std::string>& rows, char ink) {
    Ink box;
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[std::size_t(y)].size()); ++x) {
            if (rows[std::size_t(y)][std::size_t(x)] != ink)
                continue;
            if (box.left < 0) {
                box = {x, y, x + 1, y + 1};
                continue;
            }
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
}

inline std::ostream& operator<<(std::ostream& out, const Ink& box) {
    return out << box.left << "," << box.top << " - " << box.right << "," << box.bottom;
}

} // namespace controls_test
