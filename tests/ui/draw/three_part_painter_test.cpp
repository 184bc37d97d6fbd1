// Pixel buffers, the three-part painter and the holders that share painters.
#include "ui/draw/three_part_painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::Pixel16;
using ui::Point;

// Fills a new target so that undrawn pixels can be told apart. It must never equal a pixel a test
// draws; the letters are all below 0x80, so none can be mistaken for it.
constexpr Pixel16 kUntouched = 0xBEEF;

// A source whose pixels are letters: row 0 "ABCDEF", row 1 "abcdef", row 2 "GHIJKL", row 3
// "ghijkl", cut to the size asked for.
std::unique_ptr<ui::PixelBuffer16> letters(int width, int rows) {
    // Bounds every request: width may be at most 6 and rows at most 4. Nothing checks this, so a
    // larger source needs longer strings here first.
    static const char* const kRows[] = {"ABCDEF", "abcdef", "GHIJKL", "ghijkl"};
    auto buffer = ui::PixelBuffer16::create(width, rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            buffer->at(x, y) = Pixel16(kRows[y][x]);
    return buffer;
}

// Owns the pixels that its canvas points at, so the canvas may only be used while the Target
// lives. Tests change canvas.clip_min and canvas.clip_max directly before they paint.
class Target {
public:
    Target(int width, int height) : buffer_(ui::PixelBuffer16::create(width, height)) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                buffer_->at(x, y) = kUntouched;
        canvas.buffer = buffer_.get();
        // The clip's far corner is exclusive, so width and height let the whole buffer be drawn.
        canvas.clip_max = {width, height};
    }
    // One row as letters, '.' where nothing was drawn.
    std::string row(int y) const {
        std::string text;
        for (int x = 0; x < buffer_->width; ++x) {
            Pixel16 p = buffer_->at(x, y);
            // The cast keeps only the low byte, which is enough because the sources read back this
            // way hold plain letters.
            text += p == kUntouched ? '.' : char(p);
        }
        return text;
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> all;
        for (int y = 0; y < buffer_->height; ++y)
            all.push_back(row(y));
        return all;
    }
    ui::PixelCanvas16 canvas;

private:
    std::unique_ptr<ui::PixelBuffer16> buffer_;
};

// The stride counts bytes, not pixels: 3 pixels of 2 bytes are 6, rounded up to 8. Code that steps
// through rows must use the stride and not width * 2.
TEST(PixelBuffer16, CreatePadsRowsToFourBytes) {
    auto buffer = ui::PixelBuffer16::create(3, 2);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->width, 3);
    EXPECT_EQ(buffer->height, 2);
    EXPECT_EQ(buffer->stride, 8);
    EXPECT_TRUE(buffer->owns);
    // Pixel (2, 1) is the last one before the second row's padding: 16 bytes in all.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&buffer->at(2, 1)) -
                  reinterpret_cast<unsigned char*>(buffer->pixels),
              12);
    // Four pixels are exactly 8 bytes, so no padding is added.
    EXPECT_EQ(ui::PixelBuffer16::create(4, 1)->stride, 8);
    // An empty width still gives a buffer, with a stride of 0; a negative size or one too large to
    // allocate gives null instead.
    EXPECT_EQ(ui::PixelBuffer16::create(0, 5)->stride, 0);
    EXPECT_FALSE(ui::PixelBuffer16::create(-1, 5));
    EXPECT_FALSE(ui::PixelBuffer16::create(0x7FFFFFFF, 0x7FFFFFFF));
}

// One row "ABCDEF": start border AB, middle CD, end border EF.
struct RowCase {
    const char* what;
    Point position, size;
    Point clip_min, clip_max; // of a 10-pixel target row
    // The source points are multiplied by this, so one buffer pixel covers `scale` target pixels.
    int scale;                // 1, or 2 with shift 1
    std::string expected;
};

// A width of 9 leaves 9 - 2 - 2 = 5 pixels for the middle, so CD repeats as CDCDC and its last
// copy is cut. A width of 3 cannot hold both borders: each shrinks to 3 / 2 = 1 and keeps its
// outer pixel, A or F, with C between them.
TEST(ThreePartPainter, PaintsBordersAndTilesTheMiddleInsideTheClip) {
    // Clipping hides pixels but does not restart the tiling. Clip 3 to 7 of "ABCDCDCEF" shows
    // "DCDC", the same pixels an unclipped drawing has there. At shift 1 a width of 14 is AABB,
    // CCDDCC, EEFF, and clip 2 to 10 cuts it to "BBCCDDCC".
    const RowCase cases[] = {
        {"room for all", {0, 0}, {9, 1}, {0, 0}, {10, 1}, 1, "ABCDCDCEF."},
        {"placed at 1", {1, 0}, {6, 1}, {0, 0}, {10, 1}, 1, ".ABCDEF..."},
        {"shrunk borders", {0, 0}, {3, 1}, {0, 0}, {10, 1}, 1, "ACF......."},
        {"clipped", {0, 0}, {9, 1}, {3, 0}, {7, 1}, 1, "...DCDC..."},
        {"off the target's left", {-3, 0}, {9, 1}, {0, 0}, {10, 1}, 1, "DCDCEF...."},
        {"past the target's right", {5, 0}, {9, 1}, {0, 0}, {10, 1}, 1, ".....ABCDC"},
        {"clip larger than the target", {0, 0}, {12, 1}, {-5, -5}, {50, 50}, 1, "ABCDCDCDCD"},
        {"shift 1", {0, 0}, {10, 1}, {0, 0}, {10, 1}, 2, "AABBCCEEFF"},
        {"shift 1, tiled and clipped", {0, 0}, {14, 1}, {2, 0}, {10, 1}, 2, "..BBCCDDCC"},
    };
    for (const RowCase& c : cases) {
        ui::ThreePartPainter painter(letters(6, 1));
        Target target(10, 1);
        target.canvas.clip_min = c.clip_min;
        target.canvas.clip_max = c.clip_max;
        const int k = c.scale;
        // Source points are given in shifted units: with k = 2 the far edge is 12, which a shift
        // of 1 brings back to the 6 pixels of the buffer.
        painter.paint(target.canvas, c.position, c.size, {0, 0}, {2 * k, 0}, {4 * k, 1}, {6 * k, 1},
                      k == 2 ? 1 : 0, ui::span_op_keyed());
        EXPECT_EQ(target.row(0), c.expected) << c.what;
    }
}

// The middle columns take 4 - 1 - 1 = 2 pixels, so column 1 is drawn twice. The middle rows take 7
// - 1 - 1 = 5, so source rows 1 and 2 alternate, starting and ending with row 1. The clip hides
// the top border without moving this pattern.
TEST(ThreePartPainter, TilesRowsTheSameWayAsColumns) {
    // 3x4 source: columns 0 | 1 | 2 and rows 0 | 1...2 | 3 as border, middle, border.
    ui::ThreePartPainter painter(letters(3, 4));
    Target target(4, 7);
    target.canvas.clip_min = {0, 1};
    painter.paint(target.canvas, {0, 0}, {4, 7}, {0, 0}, {1, 1}, {2, 3}, {3, 4}, 0,
                  ui::span_op_keyed());
    const std::vector<std::string> expected = {
        "....", // clipped
        "abbc", "GHHI", "abbc", "GHHI", "abbc", "ghhi",
    };
    EXPECT_EQ(target.rows(), expected);
}

// Each case has one reason to draw nothing, and the whole row must stay untouched, so a partly
// drawn refusal fails as well. The points are checked against the buffer after the shift: at shift
// 1 an edge of 12 fits 6 columns, but 13 would need column 12 >> 1 = 6, one past the last.
TEST(ThreePartPainter, DrawsNothingForARefusedOrInvisibleDrawing) {
    struct Case {
        const char* what;
        // For "right edge beyond 32 bits" the sum 0x7FFFFFF0 + 0x20 is larger than a signed 32-bit
        // int can hold, so position plus size cannot be relied on as a plain int.
        Point clip_min, clip_max, position, size, source_min, inner_min, inner_max, source_max;
        // The case with shift 40 uses an empty source width, so its points stay inside the buffer
        // and the shift itself is what has to be refused; shifting a 32-bit int by 32 or more is
        // undefined.
        int shift;
    } cases[] = {
        {"clip beside the drawing",
         {6, 0},
         {10, 1},
         {0, 0},
         {5, 1},
         {0, 0},
         {2, 0},
         {4, 1},
         {6, 1},
         0},
        {"clip outside the target",
         {20, 0},
         {30, 1},
         {0, 0},
         {9, 1},
         {0, 0},
         {2, 0},
         {4, 1},
         {6, 1},
         0},
        {"inverted clip", {5, 0}, {2, 1}, {0, 0}, {9, 1}, {0, 0}, {2, 0}, {4, 1}, {6, 1}, 0},
        {"empty size", {0, 0}, {10, 1}, {0, 0}, {0, 1}, {0, 0}, {2, 0}, {4, 1}, {6, 1}, 0},
        {"negative size", {0, 0}, {10, 1}, {5, 0}, {-3, 1}, {0, 0}, {2, 0}, {4, 1}, {6, 1}, 0},
        {"source past the buffer",
         {0, 0},
         {10, 1},
         {0, 0},
         {9, 1},
         {0, 0},
         {2, 0},
         {4, 1},
         {7, 1},
         0},
        {"source past the buffer once shifted",
         {0, 0},
         {10, 1},
         {0, 0},
         {9, 1},
         {0, 0},
         {4, 0},
         {8, 1},
         {13, 1},
         1},
        {"negative shift", {0, 0}, {10, 1}, {0, 0}, {9, 1}, {0, 0}, {2, 0}, {4, 1}, {6, 1}, -1},
        {"rows past the buffer",
         {0, 0},
         {10, 1},
         {0, 0},
         {9, 1},
         {0, 0},
         {2, 0},
         {4, 2},
         {6, 2},
         0},
        {"negative source", {0, 0}, {10, 1}, {0, 0}, {9, 1}, {-1, 0}, {2, 0}, {4, 1}, {6, 1}, 0},
        {"points out of order", {0, 0}, {10, 1}, {0, 0}, {9, 1}, {0, 0}, {4, 0}, {2, 1}, {6, 1}, 0},
        {"shift too large", {0, 0}, {10, 1}, {0, 0}, {9, 1}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, 40},
        {"right edge beyond 32 bits",
         {0, 0},
         {10, 1},
         {0x7FFFFFF0, 0},
         {0x20, 1},
         {0, 0},
         {2, 0},
         {4, 1},
         {6, 1},
         0},
    };
    for (const auto& c : cases) {
        ui::ThreePartPainter painter(letters(6, 1));
        Target target(10, 1);
        target.canvas.clip_min = c.clip_min;
        target.canvas.clip_max = c.clip_max;
        painter.paint(target.canvas, c.position, c.size, c.source_min, c.inner_min, c.inner_max,
                      c.source_max, c.shift, ui::span_op_keyed());
        EXPECT_EQ(target.row(0), "..........") << c.what;
    }
}

// There is no source pixel to repeat here, so the gap must be skipped and not filled from a
// neighbouring border.
TEST(ThreePartPainter, AMiddleOfNoWidthLeavesItsPixelsAlone) {
    ui::ThreePartPainter painter(letters(4, 3));
    Target target(6, 5);
    // Columns: borders AB and CD around an empty middle; rows: borders A and b around nothing.
    painter.paint(target.canvas, {0, 0}, {6, 4}, {0, 0}, {2, 1}, {2, 1}, {4, 2}, 0,
                  ui::span_op_keyed());
    // Columns 2 and 3 are the 6 - 2 - 2 pixels of the empty middle, rows 1 and 2 the 4 - 1 - 1 of
    // the other axis. Row 4 lies below the drawing's height of 4.
    const std::vector<std::string> expected = {"AB..CD", "......", "......", "ab..cd", "......"};
    EXPECT_EQ(target.rows(), expected);
}

// Other pixels are masked with 0xF820, the top five bits and bit 5: 0x1234 becomes 0x1020. 0x07DF
// holds exactly the remaining bits and so becomes 0. The key colour must come through whole, or
// the keyed drawing would no longer recognise it.
TEST(ThreePartPainter, KeepRedAndMarkerSparesTheKeyColour) {
    auto buffer = ui::PixelBuffer16::create(4, 1);
    const Pixel16 before[] = {0xFFFF, ui::kKeyColour, 0x07DF, 0x1234};
    std::copy(std::begin(before), std::end(before), buffer->pixels);
    // The painter takes the buffer over, so the result has to be read through painter.buffer().
    ui::ThreePartPainter painter(std::move(buffer));
    painter.keep_red_and_marker();
    const Pixel16* after = painter.buffer()->pixels;
    EXPECT_EQ(after[0], 0xF820);
    EXPECT_EQ(after[1], ui::kKeyColour);
    EXPECT_EQ(after[2], 0x0000);
    EXPECT_EQ(after[3], 0x1020);
    EXPECT_EQ(painter.size(), (Point{4, 1}));
    EXPECT_TRUE(painter.text().empty());
}

// Counts the buffers it owns that are destroyed.
int destroyed_buffers = 0;
class CountedBuffer : public ui::PixelBuffer16 {
public:
    // One pixel needs 2 bytes but the row is padded to 4, hence two array elements. Passing true
    // hands the array to the base class.
    CountedBuffer() : PixelBuffer16(1, 1, 4, new Pixel16[2], true) {}
    // The base destructor is virtual, so this runs even though the painter holds the buffer as a
    // plain PixelBuffer16.
    ~CountedBuffer() override { ++destroyed_buffers; }
};

TEST(PainterHolder, TheLastOfItsCopiesDestroysThePainterOnce) {
    // The tally is global, so it is reset for runs that repeat the test in one process.
    destroyed_buffers = 0;
    // Holders on the heap let the test choose which one dies first.
    auto* first =
        new ui::PainterHolder(new ui::ThreePartPainter(std::make_unique<CountedBuffer>()));
    auto* second = new ui::PainterHolder(*first);
    ui::PainterHolder third;
    third = *second;
    EXPECT_EQ(third.use_count(), 3);
    EXPECT_EQ(third.get(), first->get());

    delete first;
    delete second;
    EXPECT_EQ(destroyed_buffers, 0);
    EXPECT_EQ(third.use_count(), 1);
    // Assigning a holder to itself keeps its use.
    third = *&third;
    EXPECT_EQ(third.use_count(), 1);
    // Drops the last use by assignment and not by destruction; this is the moment the painter and
    // its buffer go.
    third = ui::PainterHolder();
    EXPECT_EQ(destroyed_buffers, 1);
    // The holder has no painter any more, so only its count falls, to 0, and nothing is destroyed
    // a second time.
    third.release();
    EXPECT_EQ(destroyed_buffers, 1);
    EXPECT_EQ(third.use_count(), 0);
}

TEST(PainterHolder, AHolderOfNoneStillCountsItsCopies) {
    ui::PainterHolder none;
    ui::PainterHolder copy = none;
    EXPECT_FALSE(copy);
    EXPECT_EQ(none.use_count(), 2);
}

TEST(PainterRef, ADefaultRefSharesTheDefaultPainterOfOneKeyPixel) {
    // Other holders in the process may share the default painter, so only the change in its count
    // is checked.
    const int before = ui::default_painter().use_count();
    {
        ui::PainterRef a, b;
        EXPECT_EQ(ui::default_painter().use_count(), before + 2);
        EXPECT_EQ(a.painter.get(), ui::default_painter().get());
        EXPECT_EQ(a.source_max, (Point{0, 0}));
        EXPECT_EQ(a.shift, 0);
        EXPECT_FALSE(a.flag);
        ASSERT_TRUE(a.painter);
        EXPECT_EQ(a.painter->size(), (Point{1, 1}));
        EXPECT_EQ(a.painter->buffer()->at(0, 0), ui::kKeyColour);
    }
    EXPECT_EQ(ui::default_painter().use_count(), before);
}

} // namespace
