// Panels: children from their template form (automatic ones too, nested), anchoring, the
// backgrounds read from panel and template and painted by focus state, the pen meeting what is
// painted, plain groups, and focus, input and events passing through nested panels.
#include "tests/ui/controls/control_fixture.h"
#include "tests/ui/controls/skin_pictures.h"
#include "ui/controls/control_frame.h"
#include "ui/controls/control_panel.h"

namespace {

using namespace controls_test;
using paint_test::BackBuffer;
using ui::ControlFrame;
using ui::ControlPanel;

const char16_t kFont[] = u"12 0 0 0 TalkmeshTestFixed";

// Lists the children in the order the container holds them, newest first. Tests that pick a child
// by index depend on that order.
std::vector<std::string> names(const ControlContainer* container) {
    std::vector<std::string> list;
    for (const Control* c : container->children())
        list.push_back(narrow(c->name()));
    return list;
}

// Positions are in form coordinates, not relative to the panel.
std::pair<Point, Point> rect(const Control* c) {
    return {c->position(), c->size()};
}

class PanelTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        source.pictures = {u"red", u"green", u"blue", u"yellow", u"holed"};
        source.fonts = {kFont};
        root.write_picture("\\skins\\default\\red.bmp", {"R"});
        root.write_picture("\\skins\\default\\green.bmp", {"G"});
        root.write_picture("\\skins\\default\\blue.bmp", {"B"});
        root.write_picture("\\skins\\default\\yellow.bmp", {"Y"});
        // Yellow whose left half lets the pen through.
        root.write_picture("\\skins\\default\\holed.bmp", {"YY"});
        // The mask opens the left of the two pixels and keeps the right one. Stretched over a
        // panel 4 wide, columns 0 and 1 are open and columns 2 and 3 are yellow.
        root.write_picture("\\skins\\default\\holed_1.bmp", {".W"});
    }

    std::unique_ptr<ControlPanel> make_panel(const std::u16string& name,
                                             ControlContainer* parent = nullptr) {
        // Without a parent the panel goes straight onto the form, so build_form() must have run.
        return std::make_unique<ControlPanel>(parent ? parent : form.get(), name, 0);
    }

    // A panel node of FormTest whose template is `templ`.
    skin_tools::Element& panel_node(const std::u16string& name, const std::u16string& templ,
                                    Point position, Point size) {
        skin_tools::Element& e = add(placed(name, position, size));
        // Replaces the node's strings. The same call serves for names that match no template form.
        e.strings = {{u"FormTemplate", templ}};
        return e;
    }

    // "Group" (100 x 60) lists a frame, a nested panel on "Inner" and a class nobody knows; the
    // frame and the nested panel follow the group's width.
    void add_group_skin() {
        skin_tools::Form& group = template_form(u"Group", {100, 60});
        // Each entry pairs a name with a class, and the child reads its properties from the node
        // of that name on the same form. "bogus" has a node too, so its unknown class is the only
        // reason it yields no child.
        group.autos = {
            {u"title", u"Auto.Frame"}, {u"inner", u"Auto.Panel"}, {u"bogus", u"Auto.Nope"}};
        skin_tools::Element& title = add(placed(u"title", {0, 0}, {100, 20}), u"Group");
        title.strings = {{u"AnchorX", u"BOTH_SIDE"}, {u"Text", u"Title"}};
        title.fonts = {{u"Normal", kFont}};
        skin_tools::Element& inner = add(placed(u"inner", {0, 20}, {100, 40}), u"Group");
        inner.strings = {{u"FormTemplate", u"Inner"}, {u"AnchorX", u"BOTH_SIDE"}};
        // "c" is not among the automatic children; a test that wants it makes a probe by that
        // name. MAX_SIDE keeps its 10-pixel gap to the right edge of the template. "d" on "Inner"
        // is likewise left for a test to make.
        add(placed(u"c", {80, 25}, {10, 10}), u"Group").strings = {{u"AnchorX", u"MAX_SIDE"}};
        add(placed(u"bogus", {0, 0}, {10, 10}), u"Group");
        // A second level of template: the panel "inner" builds its own children from this form, so
        // one resize of the outer panel has to travel through two containers.
        template_form(u"Inner", {100, 40}).autos = {{u"deep", u"Auto.Frame"}};
        add(placed(u"deep", {0, 0}, {100, 40}), u"Inner").strings = {{u"AnchorX", u"BOTH_SIDE"}};
        add(placed(u"d", {5, 5}, {10, 10}), u"Inner");
    }

    std::vector<std::string> painted(Point size) {
        BackBuffer buffer(size.x, size.y);
        buffer.fill(paint_test::kBlack);
        ui::Canvas canvas(buffer.dc(), {0, 0}, size);
        // Painting starts at the form, so the picture shows the result of z-order and focus as
        // well as the panel's own drawing.
        form->paint(canvas, {0, 0}, size);
        return buffer.picture();
    }
};

TEST_F(PanelTest, TemplateFormGivesTheChildrenAndResizingReanchorsThem) {
    add_group_skin();
    panel_node(u"group", u"Group", {10, 20}, {100, 60});
    build_form();
    auto group = make_panel(u"group");
    auto c = probe(u"c", group->container());

    ControlContainer* inner_children = group->container();
    // The automatic children were made in listed order, title before inner, and the probe last, so
    // newest first gives c, inner, title.
    EXPECT_EQ(names(inner_children), (std::vector<std::string>{"c", "inner", "title"}));
    EXPECT_EQ(group->container()->template_name(), u"Group");
    auto* title = dynamic_cast<ControlFrame*>(inner_children->children()[2]);
    auto* inner = dynamic_cast<ControlPanel*>(inner_children->children()[1]);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(title->text(), u"Title");
    EXPECT_FALSE(title->wants_focus());
    EXPECT_FALSE(inner->wants_focus());
    EXPECT_EQ(names(inner->container()), (std::vector<std::string>{"deep"}));
    // Each position is the place on the template plus the panel's 10,20. For "c" that is 80 + 10
    // and 25 + 20, hence 90,45.
    EXPECT_EQ(rect(title), (std::pair<Point, Point>{{10, 20}, {100, 20}}));
    EXPECT_EQ(rect(inner), (std::pair<Point, Point>{{10, 40}, {100, 40}}));
    EXPECT_EQ(rect(c.get()), (std::pair<Point, Point>{{90, 45}, {10, 10}}));

    // The panel becomes 40 wider than its template. Children anchored on both sides grow from 100
    // to 140, while "c" keeps its size and moves from 80 to 120.
    group->set_rect({0, 0}, {140, 60});
    EXPECT_EQ(rect(title), (std::pair<Point, Point>{{0, 0}, {140, 20}}));
    EXPECT_EQ(rect(c.get()), (std::pair<Point, Point>{{120, 25}, {10, 10}}));
    EXPECT_EQ(rect(inner->container()->children()[0]),
              (std::pair<Point, Point>{{0, 20}, {140, 40}}))
        << "the nested panel re-anchors its own children";

    // Moves the panel and its container but leaves the children alone, so after this call they no
    // longer match the panel's rectangle until something lays them out again.
    group->set_rect_no_layout({5, 5}, {100, 60});
    EXPECT_EQ(rect(group.get()), (std::pair<Point, Point>{{5, 5}, {100, 60}}));
    EXPECT_EQ(group->container()->position(), (Point{5, 5}));
    EXPECT_EQ(rect(title), (std::pair<Point, Point>{{0, 0}, {140, 20}})) << "left where it was";
    EXPECT_EQ(rect(c.get()), (std::pair<Point, Point>{{120, 25}, {10, 10}}));

    // A language change makes the automatic children again, once, below the older child.
    group->read_properties();
    // The replacements are newer than the probe and so come before it. The pointers title and
    // inner still refer to the children that were replaced, which is why only names are compared
    // from here on.
    EXPECT_EQ(names(group->container()), (std::vector<std::string>{"inner", "title", "c"}));
}

TEST_F(PanelTest, LayoutSizeGrowsWithWhatChildrenAnchoredOnBothSidesNeed) {
    template_form(u"Bar", {50, 20}).autos = {{u"label", u"Auto.Frame"}};
    skin_tools::Element& label = add(placed(u"label", {0, 0}, {50, 20}), u"Bar");
    label.strings = {{u"AnchorX", u"BOTH_SIDE"}, {u"Text", u"abcdefghij"}}; // 80 pixels
    // With AutoSize the label asks for the width of its text, 80 pixels, instead of the 50 of its
    // node.
    label.integers = {{u"AutoSize", 1}};
    label.fonts = {{u"Normal", kFont}};
    panel_node(u"bar", u"Bar", {0, 0}, {60, 10});
    build_form();
    auto bar = make_panel(u"bar");
    auto* text = dynamic_cast<ControlFrame*>(bar->container()->children().at(0));
    ASSERT_NE(text, nullptr);
    // The template is 50 wide; the label wants 30 more. Down, the template's 20 beats 10.
    EXPECT_EQ(bar->layout_size(), (Point{50 + 80 - 50, 20}));
    // Two characters need only 16 pixels, less than the label's own 50, so the template asks for
    // no extra width and the panel's 60 is the larger. The height stays at the template's 20.
    text->set_text(u"ab");
    EXPECT_EQ(bar->layout_size(), (Point{60, 20}));
}

// An empty string in the first four fields means the property is absent.
struct BackgroundCase {
    const char* what;
    const char16_t* panel_background;
    const char16_t* panel_focus;
    const char16_t* form_background;
    const char16_t* form_focus;
    const char16_t* background; // read, by picture name ("" none)
    const char16_t* focus;
};

TEST_F(PanelTest, TemplateFormBackgroundsWinOverThePanelsOwn) {
    // Background and focus background are chosen separately, the template form's first and the
    // panel's second. A focus background found in neither falls back to the background already
    // chosen: with red on the panel and blue on the form, both come out blue. In "form over panel
    // focus" the panel's green stands because the form offers no focus picture.
    const BackgroundCase cases[] = {
        {"panel only", u"red", u"", u"", u"", u"red", u"red"},
        {"panel both", u"red", u"green", u"", u"", u"red", u"green"},
        {"form background", u"red", u"", u"blue", u"", u"blue", u"blue"},
        {"form focus", u"red", u"green", u"", u"yellow", u"red", u"yellow"},
        {"all four", u"red", u"green", u"blue", u"yellow", u"blue", u"yellow"},
        {"form over panel focus", u"", u"green", u"blue", u"", u"blue", u"green"},
        {"none", u"", u"", u"", u"", u"", u""},
    };
    auto pictures = [](const char16_t* background, const char16_t* focus) {
        std::vector<skin_tools::PictureProperty> list;
        if (*background)
            list.push_back(stretched(u"Background", background));
        if (*focus)
            list.push_back(stretched(u"BackgroundFocus", focus));
        return list;
    };
    int i = 0;
    for (const BackgroundCase& c : cases) {
        // The template form and the panel node share one name, "Ta", "Tb" and so on, which ties
        // each panel to the pictures of its own case.
        std::u16string n = u"T" + std::u16string(1, char16_t(u'a' + i++));
        template_form(n, {10, 10}).pictures = pictures(c.form_background, c.form_focus);
        panel_node(n, n, {0, 0}, {10, 10}).pictures = pictures(c.panel_background, c.panel_focus);
    }
    build_form();
    i = 0;
    for (const BackgroundCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = make_panel(u"T" + std::u16string(1, char16_t(u'a' + i++)));
        auto picture_name = [](const ui::PictureRef& ref) {
            std::u16string path = ref.path();
            // Keeps what follows the last separator. Without a separator the search returns npos,
            // and npos + 1 wraps to 0, so an empty path stays empty and the "none" case compares
            // equal.
            return path.substr(path.find_last_of(u"\\/") + 1);
        };
        EXPECT_EQ(picture_name(p->background()), c.background);
        EXPECT_EQ(picture_name(p->background_focus()), c.focus);
    }
}

TEST_F(PanelTest, FocusedPanelShowsAndHitTestsItsFocusBackground) {
    template_form(u"Pad", {4, 2});
    add(placed(u"dot", {3, 1}, {1, 1}), u"Pad");
    skin_tools::Element& pad = panel_node(u"pad", u"Pad", {0, 0}, {4, 2});
    pad.pictures = {stretched(u"Background", u"blue"),
                    stretched(u"BackgroundFocus", u"holed", 2, 1)};
    // Lies below the panel over the same area and shows where the pen goes when the panel lets it
    // through.
    add(placed(u"under", {0, 0}, {4, 2})).integers = {{u"ZOrder", -1}};
    build_form();
    auto under = probe(u"under");
    auto p = make_panel(u"pad");
    // A child that paints red shows above the background.
    struct Dot : ProbeBase {
        using ProbeBase::ProbeBase;
        // Fills exactly its own rectangle, the one pixel at 3,1, so a lost or misplaced child
        // shows up in the second row.
        void paint(ui::Canvas& canvas, Point, Point) override {
            ui::fill_solid_rect(canvas, position(), size(), ui::Colour{255, 0, 0, 255});
        }
    } dot(p->container(), u"dot", 0, nullptr);
    form->set_active(true);
    // Puts the focus elsewhere first, so the first picture is of the panel without focus and the
    // tap has a change to make.
    under->take_focus();

    EXPECT_EQ(painted({4, 2}), (std::vector<std::string>{"BBBB", "BBBR"}));
    EXPECT_TRUE(p->hit_test({0, 0}));
    form->on_pen_down({0, 0}, false);
    form->on_pen_up({0, 0}, false);
    EXPECT_EQ(form->focused(), p.get()) << "the panel took the tap";

    // The open half shows the black the buffer was filled with: the focus background replaces the
    // normal one and is not laid over it, or columns 0 and 1 would be blue.
    EXPECT_EQ(painted({4, 2}), (std::vector<std::string>{"..YY", "..YR"}));
    // Where the focus background is open the pen reaches what lies below; the child is hit
    // wherever it is.
    EXPECT_FALSE(p->hit_test({1, 1}));
    // The first column of the yellow half. The point 4,0 further down is one past the right edge.
    EXPECT_TRUE(p->hit_test({2, 0}));
    EXPECT_TRUE(p->hit_test({3, 1}));
    EXPECT_FALSE(p->hit_test({4, 0}));
    journal.clear();
    // The same kind of tap that the blue background took now falls through, and the control below
    // takes the focus back from the panel.
    form->on_pen_down({1, 1}, false);
    EXPECT_EQ(journal.take(), "under.enter | under.focus_gained | under.down0 1,1");
}

TEST_F(PanelTest, PanelWithoutATemplateFormIsAPlainGroup) {
    // An empty template name and one that matches no form must end alike: no template name, no
    // children, and the panel's own background still read.
    for (const char16_t* templ : {u"", u"NoSuchForm"}) {
        SCOPED_TRACE(narrow(templ));
        std::u16string n = *templ ? u"missing" : u"empty";
        panel_node(n, templ, {0, 0}, {20, 10}).pictures = {stretched(u"Background", u"red")};
        // A node on the surrounding form that lies inside the panel's rectangle. The panel must
        // not adopt it, so its container is expected to stay empty.
        add(placed(u"child" + n, {2, 2}, {4, 4}));
    }
    add(placed(u"under", {0, 0}, {30, 30}));
    build_form();
    auto under = probe(u"under");
    for (const char16_t* n : {u"empty", u"missing"}) {
        SCOPED_TRACE(narrow(n));
        auto p = make_panel(n);
        EXPECT_EQ(p->container()->template_name(), u"");
        EXPECT_TRUE(p->container()->children().empty());
        // With no focus picture given, the focus background is the normal one. The check that the
        // path is not empty keeps two missing pictures from passing as equal.
        EXPECT_EQ(p->background().path(), p->background_focus().path());
        EXPECT_NE(p->background().path(), u"");
        // The panel is 20 x 10, so 19,9 is its last pixel and 20,9 is just outside.
        EXPECT_TRUE(p->hit_test({19, 9}));
        EXPECT_FALSE(p->hit_test({20, 9}));
    }
}

TEST_F(PanelTest, PenPassesThroughAPanelWithoutBackgroundExceptOverItsChildren) {
    template_form(u"Bare", {20, 10});
    add(placed(u"inside", {2, 2}, {4, 4}), u"Bare");
    panel_node(u"bare", u"Bare", {0, 0}, {20, 10});
    add(placed(u"under", {0, 0}, {30, 30})).integers = {{u"ZOrder", -1}};
    build_form();
    auto under = probe(u"under");
    auto p = make_panel(u"bare");
    auto inside = probe(u"inside", p->container());
    // 10,5 is inside the panel but clear of the child, which covers 2,2 to 6,6; 3,3 is on the
    // child. Only the second tap may stop at the panel's content.
    form->on_pen_down({10, 5}, false);
    form->on_pen_up({10, 5}, false);
    form->on_pen_down({3, 3}, false);
    form->on_pen_up({3, 3}, false);
    EXPECT_EQ(journal.take(), "under.enter | under.down0 10,5 | under.up0 10,5 | under.leave | "
                              "inside.enter | inside.down0 3,3 | inside.up0 3,3 | inside.leave");
}

TEST_F(PanelTest, FocusEventsKeysAndTimersPassThroughNestedPanels) {
    add_group_skin();
    panel_node(u"group", u"Group", {0, 0}, {100, 60});
    add(placed(u"other", {0, 100}, {10, 10}));
    build_form(true);
    auto other = probe(u"other");
    auto group = make_panel(u"group");
    // Nothing was added to the group by hand, so its newest child is the automatic "inner", at
    // index 0. The name is checked as well because the rest of the test depends on it.
    auto* inner = dynamic_cast<ControlPanel*>(group->container()->children().at(0));
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(narrow(inner->name()), "inner");
    auto d = probe(u"d", inner->container());
    // Its place is 5,5 on "Inner", which starts at 0,20 in the form, so it covers 5,25 to 15,35
    // and the taps at 6,26 land just inside.
    d->clicks = true;
    d->answers_keys = true;
    form->set_active(true);
    other->take_focus();
    journal.clear();

    // The child's focus climbs: every enclosing panel becomes its container's focused child.
    d->take_focus();
    EXPECT_EQ(form->focused(), group.get());
    EXPECT_EQ(group->container()->focused(), inner);
    EXPECT_TRUE(d->has_focus());
    EXPECT_EQ(journal.take(), "other.focus_lost group | d.focus_gained | form.focus_request | "
                              "owner.focus_request");

    // Keys go down the chain that take_focus() set up, from the form through both panels to the
    // child, and its answer comes back as the form's result.
    EXPECT_TRUE(form->on_key_down(ui::KEY_ENTER));
    EXPECT_TRUE(form->on_char(u"x"));
    EXPECT_EQ(journal.take(), "d.key_down " + std::to_string(ui::KEY_ENTER) + " | d.char {x}");

    // A tap on the nested child reaches it, and its click climbs to the form's owner.
    form->on_pen_down({6, 26}, false);
    form->on_pen_up({6, 26}, false);
    EXPECT_EQ(journal.take(), "d.enter | d.down0 6,26 | d.up0 6,26 | d.clicked d | "
                              "form.clicked d | owner.clicked d | d.leave");

    // The timer belongs to the innermost child, so its tick has to pass both containers; one
    // advance of 100 brings exactly one.
    d->set_timer(0.1);
    advance(100);
    EXPECT_EQ(d->timers_heard, 1);

    // Disabling the outer panel during a hold ends it at the child.
    form->on_pen_down({6, 26}, false);
    // Drops the events of the press, so the journal starts with whatever disabling the panel
    // causes.
    journal.clear();
    group->set_enabled(false);
    // rfind() with position 0 matches only at the start, so this asks that the release comes first
    // and leaves open what follows it.
    EXPECT_EQ(journal.take().rfind("d.up0 6,26", 0), 0u);
    EXPECT_FALSE(d->is_enabled());
    d->set_gestures(true);
    // The answer comes from the child under the point, even while the outer panel is disabled. At
    // 50,5 lies the title, which asked for no gestures.
    EXPECT_TRUE(group->gestures({6, 26}));
    EXPECT_FALSE(group->gestures({50, 5}));
}

} // namespace
