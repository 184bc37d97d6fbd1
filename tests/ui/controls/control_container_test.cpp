// The container: z-order insertion, focus moves by key (through panels too), pen routing with
// hover and capture, disabling during a hold, key routing, painting, minimum size, and events
// that delete the page they come from.
#include "tests/ui/controls/control_fixture.h"
#include "ui/controls/anchor.h"
#include "ui/controls/pen_buttons.h"

namespace {

using namespace controls_test;

// The first letter of each name: nodes are named letter + z-order.
std::string initials(const std::vector<Control*>& controls) {
    std::string text;
    for (const Control* c : controls)
        text += char(c->name()[0]);
    return text;
}

// Follows the focus downwards: "group>p1" means the form's focused child is group and that panel's
// is p1. The walk ends at a container with nothing focused or at a child that holds no container.
std::string focus_path(ControlContainer* container) {
    std::string path;
    while (container && container->focused()) {
        path += (path.empty() ? "" : ">") + narrow(container->focused()->name());
        container = container->focused()->container();
    }
    return path;
}

// Adds nothing to its base, but the triggers of DeletionCase take it by this name to move the
// clock on.
class ContainerTest : public ControlFixture {};

// In a name such as "b2" the letter identifies the child and the digit is its ZOrder in the skin.
struct ZCase {
    const char* what;
    std::vector<const char16_t*> created; // letter + z-order, in creation order
    const char* order;                    // children, first painted first
    char hit;                             // the child a press on all of them takes
};

// A new child is put under those of its own ZOrder and over the lower ones. For "between": a, then
// ab, then c1 gives acb, and d1 goes under c: adcb. The last in the list is on top, so b takes the
// press.
TEST_F(ContainerTest, NewChildGoesBelowOlderOnesOfTheSameZOrder) {
    const ZCase cases[] = {
        {"equal", {u"a0", u"b0"}, "ba", 'a'},
        {"newer higher", {u"a0", u"b1"}, "ab", 'b'},
        {"newer lower", {u"a1", u"b0"}, "ba", 'a'},
        {"between", {u"a0", u"b2", u"c1", u"d1"}, "adcb", 'b'},
        {"three equal", {u"a0", u"b0", u"c0"}, "cba", 'a'},
    };
    // The skin describes all the names at once; a case creates only the controls it needs.
    for (const char16_t* name : {u"a0", u"a1", u"b0", u"b1", u"b2", u"c0", u"c1", u"d1"})
        add(placed(name, {0, 0}, {10, 10})).integers = {{u"ZOrder", name[1] - u'0'}};
    build_form();
    for (const ZCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Destroyed at the end of each pass, which empties the form for the next case.
        std::vector<std::unique_ptr<Probe>> made;
        for (const char16_t* name : c.created)
            made.push_back(probe(name));
        EXPECT_EQ(initials(form->children()), c.order);
        form->on_pen_down({5, 5}, false);
        ASSERT_NE(form->captured(), nullptr);
        EXPECT_EQ(char(form->captured()->name()[0]), c.hit);
        // Ends the hold, or the next case would start with a captured child.
        form->on_pen_up({5, 5}, false);
    }
}

// One key press: the child focused before it, the modifiers held during it, and the focus and
// answer expected from on_key_down().
struct KeyCase {
    const char* what;
    const char16_t* focused; // before the key
    KeyCode key;
    std::vector<UINT> modifiers;
    const char* focused_after;
    bool answer;
};

TEST_F(ContainerTest, TabAndArrowsMoveTheFocusInTabOrderAndWrapOnTheForm) {
    // List order c, b, a (newest first); tab order b, c, a. The binder never takes the focus.
    for (const char16_t* name : {u"a", u"b", u"c"})
        add(placed(name, {0, 0}, {10, 10})).integers = {{u"TabOrder", name[0] == u'a'   ? 3
                                                                      : name[0] == u'b' ? 1
                                                                                        : 2}};
    add(placed(u"binder", {0, 0}, {10, 10}));
    build_form();
    auto a = probe(u"a");
    auto b = probe(u"b");
    auto c = probe(u"c");
    auto binder = probe(u"binder");
    // It binds Tab and answers it, so the journal shows when a Tab was passed on to the children
    // instead of moving the focus.
    binder->set_want_focus(false);
    binder->bound_key = ui::KEY_TAB;
    binder->answers_keys = true;
    form->set_active(true);
    const KeyCase cases[] = {
        {"tab", u"b", ui::KEY_TAB, {}, "c", true},
        {"tab wraps", u"a", ui::KEY_TAB, {}, "b", true},
        {"shift+tab", u"c", ui::KEY_TAB, {VK_SHIFT}, "b", true},
        {"shift+tab wraps", u"b", ui::KEY_TAB, {VK_SHIFT}, "a", true},
        {"down", u"c", ui::KEY_DOWN, {}, "a", true},
        {"up wraps", u"b", ui::KEY_UP, {}, "a", true},
        {"ctrl+tab goes to the bound key", u"b", ui::KEY_TAB, {VK_CONTROL}, "b", true},
        {"alt+tab goes to the bound key", u"c", ui::KEY_TAB, {VK_MENU}, "c", true},
        {"ctrl+shift+tab too", u"c", ui::KEY_TAB, {VK_SHIFT, VK_CONTROL}, "c", true},
        {"other keys move nothing", u"b", ui::KEY_LEFT, {}, "b", false},
    };
    for (const KeyCase& k : cases) {
        SCOPED_TRACE(k.what);
        // The focus is set directly, so no case depends on where the one before it ended.
        for (Control* child : form->children())
            if (child->name() == k.focused)
                form->set_focused_child(child);
        for (UINT vk : k.modifiers)
            key(vk, true);
        // Cleared after the focus and modifiers are set up, so that only the key itself is looked
        // at.
        journal.clear();
        EXPECT_EQ(form->on_key_down(k.key), k.answer);
        EXPECT_EQ(focus_path(form.get()), k.focused_after);
        // Tab goes to the binder when Ctrl or Alt is held, with or without Shift. Looking at the
        // last modifier is enough as long as a case lists Shift first.
        bool bound = k.modifiers.size() > 0 && k.modifiers.back() != VK_SHIFT;
        EXPECT_EQ(journal.take().find("binder.key_down 18") != std::string::npos, bound);
        // A modifier left down would change the meaning of the next case's key.
        for (UINT vk : k.modifiers)
            key(vk, false);
    }
}

TEST_F(ContainerTest, TabWithNothingToFocusAnswersFalseAndClearsTheFocus) {
    add(placed(u"a", {0, 0}, {10, 10}));
    build_form();
    auto a = probe(u"a");
    form->set_active(true);
    EXPECT_EQ(form->focused(), a.get());
    a->set_want_focus(false);
    a->take_focus(); // code may still focus it; a move may not
    EXPECT_FALSE(form->on_key_down(ui::KEY_TAB));
    // A move that finds no candidate does not leave the focus where it was.
    EXPECT_EQ(form->focused(), nullptr);
}

// The tab order is x, group, y, and p1, p2, p3 inside the group. The panel is not a stop of its
// own: the focus goes to its children, then on to whatever follows the panel.
TEST_F(ContainerTest, TabWalksThroughAPanelAndReentersItAtItsFirstChild) {
    template_form(u"Group", {100, 100});
    add(placed(u"x", {0, 0}, {10, 10})).integers = {{u"TabOrder", 1}};
    add(placed(u"group", {0, 20}, {100, 100})).integers = {{u"TabOrder", 2}};
    add(placed(u"y", {0, 200}, {10, 10})).integers = {{u"TabOrder", 3}};
    add(placed(u"p1", {0, 0}, {10, 10}), u"Group").integers = {{u"TabOrder", 1}};
    add(placed(u"p2", {20, 0}, {10, 10}), u"Group").integers = {{u"TabOrder", 2}};
    add(placed(u"p3", {40, 0}, {10, 10}), u"Group").integers = {{u"TabOrder", 3}};
    build_form();
    auto x = probe(u"x");
    auto group = panel(u"group", u"Group");
    auto y = probe(u"y");
    // Children of a panel are made over the panel's inner container, so their positions and tab
    // orders count within it.
    auto p1 = probe(u"p1", group->container());
    auto p2 = probe(u"p2", group->container());
    auto p3 = probe(u"p3", group->container());
    // A disabled last child is passed over, so the step after p2 leaves the panel.
    p3->set_enabled(false);
    form->set_active(true);
    ASSERT_EQ(focus_path(form.get()), "x");

    std::vector<std::string> walk;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(form->on_key_down(ui::KEY_TAB));
        walk.push_back(focus_path(form.get()));
    }
    // Five steps from x: into the panel, through it, out to y, round to x, and in again at p1
    // rather than at p2, where the panel was left.
    EXPECT_EQ(walk, (std::vector<std::string>{"group>p1", "group>p2", "y", "x", "group>p1"}));
    EXPECT_TRUE(p1->has_focus());
    EXPECT_FALSE(x->has_focus());

    // Backward inside the panel, then out of it.
    form->on_key_down(ui::KEY_TAB);
    ASSERT_EQ(focus_path(form.get()), "group>p2");
    form->on_key_down(ui::KEY_UP);
    EXPECT_EQ(focus_path(form.get()), "group>p1");
    // p1 is the panel's first child, so going back from it leaves for x, the child before the
    // panel.
    form->on_key_down(ui::KEY_UP);
    EXPECT_EQ(focus_path(form.get()), "x");
    EXPECT_FALSE(p1->has_focus());
}

// The first press decides who holds the pen. All that follows goes to that child, wherever the pen
// is, until no button is down.
TEST_F(ContainerTest, SecondPenButtonGoesToTheHolderAndTheHoldEndsWithTheLastRelease) {
    add(placed(u"a", {0, 0}, {50, 50}));
    add(placed(u"b", {50, 0}, {50, 50}));
    build_form();
    auto a = probe(u"a");
    auto b = probe(u"b");
    journal.clear();

    form->on_mouse_move({10, 10}); // the stylus lands: one move at the press point
    form->on_pen_down({10, 10}, false);
    form->on_hold_down({60, 10}, false); // over b, still a's
    form->on_mouse_move({70, 10});
    // Releases button 0 only; the hold on button 2 keeps the capture.
    form->on_pen_up({70, 10}, false);
    EXPECT_EQ(form->captured(), a.get()) << "button 2 is still held";
    form->on_mouse_move({75, 10});
    form->on_drag({75, 10}, false);
    form->on_hold_up({75, 10}, false);
    EXPECT_EQ(form->captured(), nullptr);
    EXPECT_EQ(form->hovered(), nullptr) << "the stylus has left the screen";
    // The pen was over b from 60,10 on, yet b hears nothing: no enter during the hold, and only
    // a.leave at its end.
    EXPECT_EQ(journal.take(), "a.enter | a.move 10,10 | a.down0 10,10 | a.down2 60,10 | "
                              "a.move 70,10 | a.up0 70,10 | a.move 75,10 | a.drag 75,10 | "
                              "a.up2 75,10 | a.leave");

    // A release without a holder goes nowhere; a drag without one goes to the child under it.
    form->on_pen_up({60, 10}, false);
    form->on_drag({60, 10}, false);
    EXPECT_EQ(journal.take(), "b.drag 60,10");
}

TEST_F(ContainerTest, HoverFollowsThePenOverEnabledChildrenOnly) {
    add(placed(u"a", {0, 0}, {50, 50}));
    add(placed(u"b", {50, 0}, {50, 50}));
    add(placed(u"off", {0, 100}, {50, 50}));
    build_form();
    auto a = probe(u"a");
    auto b = probe(u"b");
    auto off = probe(u"off");
    // A disabled child takes no hover, so moving onto it from b gives b.leave and nothing more.
    off->set_enabled(false);
    journal.clear();
    // Each point is read against the one before it. The leave is told before the enter, and it
    // names the child entered; where there is none, it names nobody.
    const std::pair<Point, const char*> moves[] = {
        {{10, 10}, "a.enter | a.move 10,10"},
        {{20, 10}, "a.move 20,10"},
        {{60, 10}, "a.leave b | b.enter | b.move 60,10"},
        {{10, 110}, "b.leave"},
        {{60, 10}, "b.enter | b.move 60,10"},
        {{200, 200}, "b.leave"},
    };
    for (const auto& [point, seen] : moves) {
        form->on_mouse_move(point);
        EXPECT_EQ(journal.take(), seen) << point.x << "," << point.y;
    }
    form->on_mouse_move({10, 10});
    form->on_pen_leave();
    EXPECT_EQ(journal.take(), "a.enter | a.move 10,10 | a.leave");
    EXPECT_FALSE(a->is_hovered());

    // While a child holds the pen, leaving the window keeps the hover.
    form->on_pen_down({10, 10}, false);
    form->on_pen_leave();
    EXPECT_TRUE(a->is_hovered());
    // The release is over a, but it ends the hover too, as when a stylus is lifted.
    form->on_pen_up({10, 10}, false);
    EXPECT_FALSE(a->is_hovered());
}

TEST_F(ContainerTest, PressOnADisabledChildIsSwallowedAndReachesNothingBelow) {
    add(placed(u"below", {0, 0}, {50, 50}));
    // Lies over the other child, so the press meets it first.
    add(placed(u"top", {0, 0}, {50, 50})).integers = {{u"ZOrder", 1}};
    build_form();
    auto below = probe(u"below");
    auto top = probe(u"top");
    top->set_enabled(false);
    form->set_active(true);
    journal.clear();
    form->on_pen_down({5, 5}, false);
    form->on_pen_up({5, 5}, false);
    // The disabled child takes the press without an event, a capture or a focus change, and it is
    // not offered to the child below.
    EXPECT_EQ(journal.take(), "");
    EXPECT_EQ(form->captured(), nullptr);
    // Hiding differs from disabling: the same press now goes through to the child below.
    top->set_visible(false); // hidden children are not hit at all
    journal.clear();
    form->on_pen_down({5, 5}, true);
    EXPECT_EQ(journal.take(), "below.enter | below.down0 5,5 double");
}

TEST_F(ContainerTest, DisablingTheContainerDuringAHoldReleasesEveryButtonAndEndsIt) {
    template_form(u"Group", {100, 100});
    add(placed(u"group", {0, 0}, {100, 100}));
    add(placed(u"a", {0, 0}, {50, 50}));
    // The same name and place inside the panel's template, so the same points hit a in both
    // passes.
    add(placed(u"a", {0, 0}, {50, 50}), u"Group");
    build_form();
    // The form goes first; its child a is gone again before the panel is made over the same area.
    for (bool through_panel : {false, true}) {
        SCOPED_TRACE(through_panel ? "panel" : "form");
        std::unique_ptr<Panel> group = through_panel ? panel(u"group", u"Group") : nullptr;
        ControlContainer* holder_container = through_panel ? group->container() : form.get();
        auto a = probe(u"a", holder_container);
        form->on_pen_down({10, 10}, false);
        // A second button goes down, so the hold has more than one to end.
        form->on_hold_down({10, 10}, false);
        form->on_mouse_move({20, 20});
        journal.clear();
        if (through_panel)
            group->set_enabled(false);
        else
            form->set_enabled(false);
        EXPECT_EQ(holder_container->captured(), nullptr);
        for (int button = 0; button < ui::kPenButtons; ++button)
            EXPECT_FALSE(holder_container->is_held(button));
        // The child hears a release for every button, also for button 1, which was never down, at
        // the last point the pen was seen. It is told of the disabling only after that, so it can
        // still finish the press.
        EXPECT_EQ(journal.take(),
                  "a.leave | a.up0 20,20 | a.up1 20,20 | a.up2 20,20 | a.enabled_changed 0");
        // The real releases come afterwards and must not be delivered a second time.
        form->on_pen_up({20, 20}, false);
        form->on_hold_up({20, 20}, false);
        EXPECT_EQ(journal.take(), "");
        // The panel's pass needs the form enabled, or its presses would reach nobody.
        if (!through_panel)
            form->set_enabled(true);
    }
}

TEST_F(ContainerTest, KeysGoToTheFocusedChildFirstThenToChildrenBindingThem) {
    for (const char16_t* name : {u"f", u"k1", u"k2", u"hid"})
        add(placed(name, {0, 0}, {10, 10}));
    build_form();
    // Created in reverse, since a newer child of equal ZOrder comes first in the list: this gives
    // f, k1, k2, hid.
    auto hid = probe(u"hid");
    auto k2 = probe(u"k2");
    auto k1 = probe(u"k1");
    auto f = probe(u"f");
    for (Probe* p : {hid.get(), k2.get(), k1.get()})
        p->bound_key = ui::KEY_ENTER;
    // A hidden child keeps its bound key but is not offered it.
    hid->set_visible(false);
    form->set_active(true);
    f->take_focus();
    journal.clear();

    // List order f, k1, k2, hid: the focused child, then the binders in list order.
    EXPECT_FALSE(form->on_key_down(ui::KEY_ENTER));
    EXPECT_EQ(journal.take(), "f.key_down 9 | k1.key_down 9 | k2.key_down 9");
    // The last one asked answers, so the whole row is still walked, but the result turns true.
    k2->answers_keys = true;
    EXPECT_TRUE(form->on_key_up(ui::KEY_ENTER));
    EXPECT_EQ(journal.take(), "f.key_up 9 | k1.key_up 9 | k2.key_up 9");
    // An answer from the focused child ends the search, and the binders hear nothing.
    f->answers_keys = true;
    EXPECT_TRUE(form->on_key_down(ui::KEY_ENTER));
    EXPECT_TRUE(form->on_char(u"x"));
    EXPECT_EQ(journal.take(), "f.key_down 9 | f.char {x}");
    form->set_focused_child(nullptr);
    EXPECT_FALSE(form->on_char(u"x"));
}

TEST_F(ContainerTest, ActivationFocusesTheFirstCandidateAndDeactivationTellsIt) {
    add(placed(u"a", {0, 0}, {10, 10})).integers = {{u"TabOrder", 2}};
    add(placed(u"b", {0, 0}, {10, 10})).integers = {{u"TabOrder", 1}};
    build_form();
    auto a = probe(u"a");
    auto b = probe(u"b");
    journal.clear();
    // b is also first in tab order, so the activation below focuses it either way.
    b->take_focus(); // inactive: no focus calls, but remembered
    form->set_active(true);
    // Activating an active form adds no second focus_gained.
    form->set_active(true);
    a->take_focus();
    form->set_active(false);
    // focus_lost names the child that takes over; on deactivation there is none to name.
    EXPECT_EQ(journal.take(), "form.focus_request | b.focus_gained | b.focus_lost a | "
                              "a.focus_gained | form.focus_request | a.focus_lost");
    // With nothing remembered, the activation chooses for itself: b, whose TabOrder is the lowest.
    form->set_focused_child(nullptr);
    form->set_active(true);
    EXPECT_EQ(journal.take(), "b.focus_gained");
}

TEST_F(ContainerTest, PaintsVisibleChildrenMeetingTheAreaInListOrder) {
    add(placed(u"a", {0, 0}, {10, 10}));
    add(placed(u"b", {10, 0}, {10, 10}));
    // The lower ZOrder puts c first in the list, so it is painted under the others.
    add(placed(u"c", {0, 0}, {10, 10})).integers = {{u"ZOrder", -1}};
    add(placed(u"h", {0, 0}, {10, 10}));
    build_form();
    auto a = probe(u"a");
    auto b = probe(u"b");
    auto c = probe(u"c");
    auto h = probe(u"h");
    h->set_visible(false);
    paint_test::BackBuffer buffer(240, 320);
    ui::Canvas canvas(buffer.dc(), {0, 0}, {240, 320});
    journal.clear();
    // Areas do not include their end: b starts at x 10, where this one stops. The hidden h meets
    // the area but is skipped.
    form->paint(canvas, {0, 0}, {10, 10}); // b begins where the area ends
    EXPECT_EQ(journal.take(), "c.paint | a.paint");
    // Covers 9 to 11 in both directions, so it meets all three. b is newer than a and is therefore
    // painted before it.
    form->paint(canvas, {9, 9}, {2, 2});
    EXPECT_EQ(journal.take(), "c.paint | b.paint | a.paint");
}

TEST_F(ContainerTest, MinimumSizeGrowsOnlyForChildrenAnchoredOnBothSides) {
    add(placed(u"wide", {0, 0}, {100, 50})).strings = {{u"AnchorX", u"BOTH_SIDE"}};
    add(placed(u"tall", {0, 0}, {100, 50})).strings = {{u"AnchorY", u"BOTH_SIDE"}};
    add(placed(u"fixed", {0, 0}, {100, 50}));
    build_form();
    auto wide = probe(u"wide");
    auto tall = probe(u"tall");
    auto fixed = probe(u"fixed");
    EXPECT_EQ(form->minimum_size(), (Point{240, 320}));
    // The form grows by what a child needs beyond its design: 150 - 100 = 50, so 240 becomes 290.
    // The 500 is ignored, as this child is not anchored on both sides vertically.
    wide->layout = Point{150, 500}; // only its width counts
    tall->layout = Point{900, 40};  // smaller than designed: no shrinking
    fixed->layout = Point{999, 999};
    EXPECT_EQ(form->minimum_size(), (Point{290, 320}));
    // Now 80 - 50 = 30 more than designed, so 320 becomes 350. The width stays at 290, still owed
    // to the other child.
    tall->layout = Point{0, 80};
    EXPECT_EQ(form->minimum_size(), (Point{290, 350}));
}

TEST_F(ContainerTest, ResizingReanchorsEveryChildFromItsDesign) {
    add(placed(u"left", {10, 10}, {40, 20}));
    add(placed(u"right", {200, 10}, {40, 20})).strings = {{u"AnchorX", u"MAX_SIDE"}};
    add(placed(u"fill", {0, 300}, {240, 20})).strings = {{u"AnchorX", u"BOTH_SIDE"},
                                                         {u"AnchorY", u"MAX_SIDE"}};
    build_form();
    auto left = probe(u"left");
    auto right = probe(u"right");
    auto fill = probe(u"fill");
    // The form was designed 240 x 320, so it gains 80 in width and loses 80 in height. The right
    // child moves from 200 to 280, and the bottom one moves from 300 to 220 and widens from 240 to
    // 320.
    form->on_size({0, 0}, {320, 240});
    EXPECT_EQ(left->position(), (Point{10, 10}));
    EXPECT_EQ(right->position(), (Point{280, 10}));
    EXPECT_EQ(right->size(), (Point{40, 20}));
    EXPECT_EQ(fill->position(), (Point{0, 220}));
    EXPECT_EQ(fill->size(), (Point{320, 20}));
}

// A page switch: the form deletes the page whose control raised the event.
struct DeletionCase {
    const char* what;
    const char* event; // the form's event that deletes the page
    // The references are good only until the chosen event deletes the probes, so a trigger must
    // not use them after the call that raises it.
    std::function<void(ContainerTest&, TestForm&, Probe& btn, Probe& other)> trigger;
};

TEST_F(ContainerTest, EventThatDeletesItsPageLeavesEveryCallerSafe) {
    const DeletionCase cases[] = {
        {"click from a pen release", "clicked",
         [](ContainerTest&, TestForm& form, Probe&, Probe&) {
             form.on_mouse_move({10, 10});
             form.on_pen_down({10, 10}, false);
             form.on_pen_up({10, 10}, false);
         }},
        {"command from a timer", "command timer",
         [](ContainerTest& t, TestForm&, Probe& p, Probe&) {
             p.set_timer(0.1);
             t.advance(100);
         }},
        {"command from a bound key", "command key",
         [](ContainerTest&, TestForm& form, Probe&, Probe& other) {
             form.set_active(true);
             other.take_focus(); // declines the key; the binders come next
             form.on_key_down(ui::KEY_ENTER);
         }},
        {"command from the focused child's key", "command key",
         [](ContainerTest&, TestForm& form, Probe& p, Probe&) {
             form.set_active(true);
             p.take_focus();
             form.on_key_down(ui::KEY_ENTER);
         }},
    };
    template_form(u"Page", {240, 300});
    add(placed(u"page", {0, 0}, {240, 300}));
    add(placed(u"btn", {0, 0}, {50, 50}), u"Page");
    add(placed(u"other", {100, 0}, {50, 50}), u"Page");
    build_form();
    for (const DeletionCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = panel(u"page", u"Page");
        // A sibling after the raiser: the loops over children must stop once the page is gone.
        auto other = probe(u"other", page->container());
        auto btn = probe(u"btn", page->container());
        // The raiser has to come first, or no sibling would be left to visit after the deletion.
        ASSERT_EQ(page->container()->children().front(), btn.get());
        // The sibling gets the same timer and key as the raiser, so it would be the next one
        // called if a loop went on.
        other->set_timer(0.1);
        other->bound_key = ui::KEY_ENTER;
        btn->bound_key = ui::KEY_ENTER;
        // The raiser can raise all the events in every case; the trigger and c.event decide which
        // one deletes the page.
        btn->clicks = true;
        btn->commands_on_timer = true;
        btn->commands_on_key = true;
        bool deleted = false;
        form->during = [&](const std::string& event) {
            // Checking the page keeps a repeat of the event from deleting twice.
            if (event == c.event && page) {
                // The children go before the panel whose container they were made over.
                btn.reset();
                other.reset();
                page.reset();
                deleted = true;
            }
        };
        c.trigger(*this, *form, *btn, *other);
        EXPECT_TRUE(deleted);
        // The page was the form's only child.
        EXPECT_TRUE(form->children().empty());
        EXPECT_EQ(form->captured(), nullptr);
        EXPECT_EQ(form->hovered(), nullptr);
        // The function refers to variables of this pass, so it must be gone before they are.
        form->during = nullptr;
        form->set_active(false);
    }
}

TEST_F(ContainerTest, ReloadingRereadsTheDesignSizeAndEveryChildAndRestoresZOrder) {
    add(placed(u"a", {0, 0}, {10, 10}));
    add(placed(u"b", {0, 0}, {10, 10}));
    build_form();
    auto a = probe(u"a");
    auto b = probe(u"b");
    ASSERT_EQ(initials(form->children()), "ba");

    // The old descriptions are dropped first, so that the new skin describes a and b once each.
    source.forms.clear();
    template_form(u"FormTest", {240, 300});
    add(placed(u"a", {5, 6}, {10, 10})).integers = {{u"ZOrder", 1}};
    add(placed(u"b", {0, 0}, {10, 10}));
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(skin_tools::compile_skin(source, bytes, error)) << error;
    root.write("\\skins\\default\\default.skin", bytes);
    // Loading into the same properties object is what tells the form; nothing is called on the
    // form itself.
    ASSERT_TRUE(properties->load_skin(u"\\skins\\default\\default.skin", {240, 320}, {240, 320}));

    // The form hears of the new skin itself; a container's own reload leaves the layout to its
    // caller.
    EXPECT_EQ(form->design_size(), (Point{240, 300}));
    // The order reads the same as before but for another reason: b was below as the newer one, and
    // now a is above by its ZOrder of 1.
    EXPECT_EQ(initials(form->children()), "ba");
    EXPECT_EQ(a->z_order(), 1);
    EXPECT_EQ(a->design_position(), (Point{5, 6}));
    EXPECT_EQ(a->position(), (Point{5, 6}));
    // Moves a away from its design, to show whether the reload touches the layout.
    a->set_layout_rect({7, 8}, {10, 10});
    // The qualified call runs the container's own version, without what the form adds to it.
    form->ControlContainer::reload_from_skin();
    EXPECT_EQ(a->design_position(), (Point{5, 6}));
    EXPECT_EQ(a->position(), (Point{7, 8})) << "the caller lays the children out afterwards";
    form->ControlContainer::relayout();
    EXPECT_EQ(a->position(), (Point{5, 6}));
}

TEST_F(ContainerTest, PenQueriesAndCentresForTheWindowAndPanels) {
    add(placed(u"a", {0, 0}, {10, 10}));
    add(placed(u"hidden", {20, 0}, {10, 10}));
    build_form();
    auto a = probe(u"a");
    auto hidden = probe(u"hidden");
    // Wanting gestures does not help a hidden child: it is found neither as a hit nor as one
    // wanting gestures.
    hidden->set_gestures(true);
    hidden->set_visible(false);
    EXPECT_TRUE(form->child_hit({5, 5}));
    EXPECT_FALSE(form->child_hit({25, 5}));
    EXPECT_FALSE(form->child_wanting_gestures({5, 5}));
    a->set_gestures(true);
    EXPECT_TRUE(form->child_wanting_gestures({5, 5}));
    EXPECT_FALSE(form->child_wanting_gestures({25, 5}));
    EXPECT_FALSE(form->focused_take_native_focus());
    // Fractions are cut towards zero: -3.5 becomes -3, and 320 / 3 becomes 106.
    EXPECT_EQ(ControlContainer::divide_point({7, -7}, 2.0), (Point{3, -3}));
    EXPECT_EQ(ControlContainer::divide_point({240, 320}, 3.0), (Point{80, 106}));
}

} // namespace
