// The built-in fixed-advance test font: blocks of known size, so measuring and wrapping can be
// checked to the pixel without installed fonts.
#include "face.h"

#include <cstdlib>

namespace platform::fonts {
namespace {

class FixedFace : public Face {
public:
    // The sign is dropped, since with no internal leading cell and character height are the same.
    // Height 16 or -16 gives descent 4, ascent 12 and advance 8.
    explicit FixedFace(int height) {
        int cell = height == 0 ? kDefaultCharacterHeight : std::abs(height);
        metrics_.descent = cell / 4;
        metrics_.ascent = cell - metrics_.descent;
        metrics_.internal_leading = 0;
        advance_ = cell / 2 > 1 ? cell / 2 : 1;
        metrics_.average_width = advance_;
        metrics_.max_width = advance_;
        // With a descent of 0 or 1, an offset of 1 would put the underline below the cell.
        metrics_.underline_offset = metrics_.descent > 1 ? 1 : 0;
        metrics_.underline_thickness = 1;
    }

    const FaceMetrics& metrics() const override { return metrics_; }

    Glyph render(char32_t code) override {
        Glyph glyph;
        glyph.advance = advance_;
        if (code == U' ')
            return glyph;
        // One column less than the advance leaves a gap between neighbouring blocks. At an advance
        // of 1 the width is 0 and nothing is drawn.
        glyph.width = advance_ - 1;
        glyph.rows = metrics_.ascent;
        glyph.top = metrics_.ascent;
        glyph.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.rows), 255);
        return glyph;
    }

private:
    FaceMetrics metrics_;
    int advance_ = 1;
};

} // namespace

std::unique_ptr<Face> make_fixed_face(const FaceRequest& request) {
    return std::make_unique<FixedFace>(request.height);
}

} // namespace platform::fonts
