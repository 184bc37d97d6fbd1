#pragma once
// A typeface at one size and style: its metrics and the rendered image of each character.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::fonts {

struct FaceMetrics {
    int ascent = 0;  // cell top to baseline
    int descent = 0; // baseline to cell bottom
    int internal_leading = 0;
    int average_width = 0;
    int max_width = 0;
    int underline_offset = 1; // first underline row below the baseline
    int underline_thickness = 1;
};

// A character's coverage, 0 (none) to 255 (full), placed relative to the pen: its top-left pixel
// is at (pen x + left, baseline - top).
struct Glyph {
    int advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;
};

class Face {
public:
    virtual ~Face() = default;
    virtual const FaceMetrics& metrics() const = 0;
    // Not thread-safe: the font owning the face serialises calls.
    virtual Glyph render(char32_t code) = 0;
};

// What a logical font asks of a face.
struct FaceRequest {
    std::u16string name;
    int height = 0; // the handheld's sign convention: < 0 character height, > 0 cell height
    bool bold = false;
    bool italic = false;
    bool antialiased = true;
};

// Character height for a height of 0.
inline constexpr int kDefaultCharacterHeight = 12;

// The reserved face name of the built-in test font.
inline constexpr char16_t kTestFixedFaceName[] = u"TalkmeshTestFixed";

std::unique_ptr<Face> make_fixed_face(const FaceRequest& request);
// An installed face matched by name, weight and slant, falling back to a sans face; bold and
// italic are synthesised when the match has neither. Null when no face can be opened.
std::unique_ptr<Face> open_installed_face(const FaceRequest& request);

} // namespace platform::fonts
