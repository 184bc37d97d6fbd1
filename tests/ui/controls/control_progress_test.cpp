// Tracks and progress bars: the value under the pen in every orientation, proposals that only
// the owner turns into values, and the bar drawn at 0, 1/2 and 1 in every orientation.
#include "tests/ui/controls/control_fixture.h"
#include "tests/ui/controls/skin_pictures.h"
#include "ui/controls/control_panel.h"
#include "ui/controls/control_progress.h"

#include <cmath>

namespace {

using namespace controls_test;
using paint_test::BackBuffer;
using ui::ControlProgress;

// A page that hears its track's proposals and applies them only when told to.
class Page : public ui::ControlPanel {
public:
    using ControlPanel::ControlPanel;

    // Off by default, so proposals are recorded but the track keeps its value.
    bool apply = false;
    std::vector<double> proposals;
    int changes = 0;

    bool on_track(Control* sender, double value) override {
        proposals.push_back(value);
        // The cast is unchecked, so only tracks may send this event to the page. set_value() is
        // called while the track is still handling the pen, and a real change comes back through
        // on_state_changed().
        if (apply)
            static_cast<ui::ControlTrack*>(sender)->set_value(value);
        return true;
    }
    bool on_state_changed(Control*) override {
        ++changes;
        return true;
    }
};

class ProgressTest : public ControlFixture {
protected:
    skin_tools::Element& progress_node(const std::u16string& name, Point position, Point size,
                                       int orientation, int track_size,
                                       const std::u16string& form = u"FormTest") {
        skin_tools::Element& e = add(placed(name, position, size), form);
        // Replaces the node's integers. The track size is the thumb's length along the axis, which
        // is taken from the travel.
        e.integers = {{u"Orientation", orientation}, {u"TrackSize", track_size}};
        return e;
    }
};

// The value is the pen's distance from the near end, less half the thumb, divided by the travel
// and held within 0 and 1. At x = 52 that is (52 - 20 - 5) / 90 = 27 / 90. Orientations 1 and 2
// count from the far end, so x = 115 gives 0 for 1 and 1 for 3. The other coordinate plays no
// part, even outside the control. An unknown orientation gives 0, and so does a thumb as long as
// the bar, where the travel is 0.
TEST_F(ProgressTest, ThumbCentreFollowsThePenInEveryOrientation) {
    // 100 x 100 at (20, 30) with a thumb 10 long: 90 pixels of travel.
    for (int o : {0, 1, 2, 3, 9})
        progress_node(u"o" + std::u16string(1, char16_t(u'0' + o)), {20, 30}, {100, 100}, o, 10);
    progress_node(u"full", {20, 30}, {100, 100}, 3, 100);
    build_form();
    struct Case {
        const char16_t* name;
        Point point;
        double value;
    } cases[] = {
        {u"o3", {70, 0}, 0.5},       {u"o3", {25, 0}, 0.0},   {u"o3", {115, 0}, 1.0},
        {u"o3", {52, 0}, 27.0 / 90}, {u"o3", {0, 0}, 0.0},    {u"o3", {300, 0}, 1.0},
        {u"o1", {70, 0}, 0.5},       {u"o1", {115, 0}, 0.0},  {u"o1", {25, 0}, 1.0},
        {u"o0", {0, 80}, 0.5},       {u"o0", {0, 35}, 0.0},   {u"o0", {0, 125}, 1.0},
        {u"o2", {0, 80}, 0.5},       {u"o2", {0, 35}, 1.0},   {u"o2", {0, 125}, 0.0},
        {u"o9", {70, 80}, 0.0},      {u"full", {70, 0}, 0.0}, {u"full", {300, 0}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.name) + " " + std::to_string(c.point.x) + "," +
                     std::to_string(c.point.y));
        ControlProgress p(form.get(), c.name, 0);
        EXPECT_DOUBLE_EQ(p.value_from_point(c.point), c.value);
    }
}

TEST_F(ProgressTest, TrackProposesWhileDraggedAndOnlyTheOwnerSetsTheValue) {
    template_form(u"Pg", {240, 100});
    progress_node(u"track", {20, 10}, {100, 10}, 3, 10, u"Pg");
    add(placed(u"page", {0, 0}, {240, 100})).strings = {{u"FormTemplate", u"Pg"}};
    build_form();
    // The page must exist first, since the track is created in its container; going out of scope
    // in reverse order, the track is destroyed before it.
    Page page(form.get(), u"page", 0);
    ControlProgress track(page.container(), u"track", 0);

    // The owner ignores the proposals: the value stays.
    form->on_pen_down({70, 15}, false);
    form->on_mouse_move({300, 15});
    form->on_mouse_move({0, 15});
    form->on_pen_up({0, 15}, false);
    form->on_mouse_move({70, 15});
    EXPECT_EQ(page.proposals, (std::vector<double>{0.5, 1.0, 0.0}));
    EXPECT_EQ(track.value(), 0.0);
    EXPECT_EQ(page.changes, 0);
    EXPECT_FALSE(track.dragging());

    // A double tap starts no drag.
    page.proposals.clear();
    form->on_pen_down({70, 15}, true);
    form->on_mouse_move({80, 15});
    form->on_pen_up({80, 15}, true);
    EXPECT_TRUE(page.proposals.empty());

    // An owner that applies them changes the value, and hears of real changes only.
    page.apply = true;
    form->on_pen_down({70, 15}, false);
    // The same position is proposed again, so proposals are not filtered. The two changes counted
    // below are 0 to 0.5 and 0.5 to 1.
    form->on_mouse_move({70, 15});
    form->on_mouse_move({115, 15});
    form->on_pen_up({115, 15}, false);
    EXPECT_EQ(page.proposals, (std::vector<double>{0.5, 0.5, 1.0}));
    EXPECT_EQ(track.value(), 1.0);
    EXPECT_EQ(page.changes, 2);
}

TEST_F(ProgressTest, SetValueClampsAndTellsOfRealChangesOnly) {
    template_form(u"Pg", {240, 100});
    progress_node(u"track", {0, 0}, {100, 10}, 3, 10, u"Pg");
    add(placed(u"page", {0, 0}, {240, 100})).strings = {{u"FormTemplate", u"Pg"}};
    build_form();
    Page page(form.get(), u"page", 0);
    ControlProgress track(page.container(), u"track", 0);
    // Each step pairs the value passed in with the total number of changes heard so far. 1.7 is
    // cut to 1.0 and counts once, so the 1.0 after it changes nothing. NaN arrives while the value
    // is 0 and must leave it there without an event.
    const std::pair<double, int> steps[] = {{1.7, 1},  {1.0, 1},          {0.25, 2},
                                            {-3.0, 3}, {std::nan(""), 3}, {0.0, 3}};
    const double values[] = {1.0, 1.0, 0.25, 0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        form->invalid.clear();
        track.set_value(steps[i].first);
        EXPECT_EQ(track.value(), values[i]);
        EXPECT_EQ(page.changes, steps[i].second);
        // A repaint is due exactly when the count of changes rose. The first step has no
        // predecessor to compare with, and it does change the value.
        EXPECT_EQ(form->invalid.empty(), i == 0 ? false : steps[i].second == steps[i - 1].second);
    }
}

struct DrawCase {
    int orientation;
    double value;
    const char* travel; // pixels along the direction of the axis (left to right, top to bottom)
};

TEST_F(ProgressTest, DrawsFillAndThumbAtZeroHalfAndOneInEveryOrientation) {
    source.pictures = {u"blue", u"green", u"red", u"magenta"};
    for (auto [name, rows] : {std::pair{"blue", "B"}, std::pair{"green", "G"},
                              std::pair{"red", "R"}, std::pair{"magenta", "M"}})
        root.write_picture("\\skins\\default\\" + std::string(name) + ".bmp", {rows});
    // A bar of 20 with a thumb of 4 has 16 pixels of travel, so 0.5 gives 8 of fill, 4 of thumb
    // and 8 of background. Orientations 1 and 2 run from the far end, which mirrors the picture.
    // An unknown orientation draws the background alone, without fill or thumb.
    const DrawCase cases[] = {
        {3, 0.0, "RRRRBBBBBBBBBBBBBBBB"}, {3, 0.5, "GGGGGGGGRRRRBBBBBBBB"},
        {3, 1.0, "GGGGGGGGGGGGGGGGRRRR"}, {1, 0.0, "BBBBBBBBBBBBBBBBRRRR"},
        {1, 0.5, "BBBBBBBBRRRRGGGGGGGG"}, {1, 1.0, "RRRRGGGGGGGGGGGGGGGG"},
        {0, 0.0, "RRRRBBBBBBBBBBBBBBBB"}, {0, 0.5, "GGGGGGGGRRRRBBBBBBBB"},
        {0, 1.0, "GGGGGGGGGGGGGGGGRRRR"}, {2, 0.0, "BBBBBBBBBBBBBBBBRRRR"},
        {2, 0.5, "BBBBBBBBRRRRGGGGGGGG"}, {2, 1.0, "RRRRGGGGGGGGGGGGGGGG"},
        {7, 0.5, "BBBBBBBBBBBBBBBBBBBB"},
    };
    for (int o : {0, 1, 2, 3, 7}) {
        bool across = o == 1 || o == 3 || o == 7;
        // The bar is two pixels thick so that draw() can check that the second row or column is
        // filled as well.
        skin_tools::Element& e = progress_node(u"o" + std::u16string(1, char16_t(u'0' + o)), {0, 0},
                                               across ? Point{20, 2} : Point{2, 20}, o, 4);
        e.pictures = {stretched(u"Background", u"blue"), stretched(u"Progress", u"green"),
                      stretched(u"Track", u"red"), stretched(u"TrackDisabled", u"magenta")};
    }
    build_form();
    auto draw = [&](ControlProgress& p) {
        BackBuffer buffer(p.size().x, p.size().y);
        buffer.fill(paint_test::kBlack);
        ui::Canvas canvas(buffer.dc(), {0, 0}, p.size());
        p.paint(canvas, {0, 0}, p.size());
        std::vector<std::string> rows = buffer.picture();
        // The two pixels differ by one step along the bar and one across. Every expected picture
        // starts with at least two equal letters, so a difference can come only from the step
        // across.
        EXPECT_EQ(rows[0][0], rows[1][1]) << "the bar fills across";
        // A wide bar is read from its first row, a tall one from the first pixel of each row, so
        // both give one string in the order the cases use.
        if (p.size().x > p.size().y)
            return rows[0];
        std::string column;
        for (const std::string& row : rows)
            column += row[0];
        return column;
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.orientation) + " at " + std::to_string(c.value));
        ControlProgress p(form.get(), u"o" + std::u16string(1, char16_t(u'0' + c.orientation)), 0);
        p.set_value(c.value);
        EXPECT_EQ(draw(p), c.travel);
    }
    ControlProgress p(form.get(), u"o3", 0);
    p.set_value(0.5);
    // Done last, since the form stays disabled afterwards. Fill and background keep their
    // pictures; only the thumb changes from red to magenta.
    form->set_enabled(false);
    EXPECT_EQ(draw(p), "GGGGGGGGMMMMBBBBBBBB") << "the disabled thumb";
}

} // namespace
