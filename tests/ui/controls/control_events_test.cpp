// Control events: climbing from a control through nested panels to the form and its owner, the
// events that go nowhere, and focus requests that leave every enclosing panel focused.
#include "tests/ui/controls/control_fixture.h"

namespace {

using namespace controls_test;

// A button inside two nested panels on a form with an owner.
class EventsTest : public ControlFixture {
protected:
    // Both templates are declared with their sizes before add names them, since add would
    // otherwise create a missing one at 240 x 320. The skin is compiled inside build_form, so the
    // elements must be added before it. The controls then come outermost first, because each needs
    // its parent's container.
    void build(bool with_owner) {
        template_form(u"Outer", {200, 200});
        template_form(u"Inner", {100, 100});
        add(placed(u"outer", {0, 0}, {200, 200}));
        add(placed(u"inner", {10, 10}, {100, 100}), u"Outer");
        add(placed(u"btn", {5, 5}, {20, 20}), u"Inner");
        build_form(with_owner);
        outer = panel(u"outer", u"Outer");
        inner = panel(u"inner", u"Inner", outer->container());
        btn = probe(u"btn", inner->container());
    }

    std::unique_ptr<Panel> outer, inner;
    std::unique_ptr<Probe> btn;
};

struct ClimbCase {
    const char* what;
    bool with_owner;
    const char* handler; // the label of the one that handles the click, or null
    const char* path;
};

TEST_F(EventsTest, ClickClimbsToTheFormWithTheButtonAsSenderUntilSomeoneHandlesIt) {
    const ClimbCase cases[] = {
        {"nobody handles it", true, nullptr,
         "btn.clicked btn | inner.clicked btn | outer.clicked btn | form.clicked btn | "
         "owner.clicked btn"},
        {"a form without owner ends it", false, nullptr,
         "btn.clicked btn | inner.clicked btn | outer.clicked btn | form.clicked btn"},
        {"the inner panel handles it", true, "inner", "btn.clicked btn | inner.clicked btn"},
        {"the outer panel handles it", true, "outer",
         "btn.clicked btn | inner.clicked btn | outer.clicked btn"},
        {"the form handles it", true, "form",
         "btn.clicked btn | inner.clicked btn | outer.clicked btn | form.clicked btn"},
    };
    for (const ClimbCase& c : cases) {
        SCOPED_TRACE(c.what);
        build(c.with_owner);
        if (c.handler) {
            // Recording writes its line before it looks at handles, so the one that handles the
            // click is still the last entry in the expected path.
            std::string h = c.handler;
            (h == "inner"   ? inner->handles
             : h == "outer" ? outer->handles
                            : form->handles) = {"clicked"};
        }
        journal.clear();
        bool handled = btn->on_clicked(btn.get(), PenClick{true, {7, 8}});
        EXPECT_EQ(journal.take(), c.path);
        // The answer comes back down the same chain: true from the inner panel comes out of btn's
        // own call, and a climb that ends unhandled gives false.
        EXPECT_EQ(handled, c.handler != nullptr);
        // Innermost first, and the form before the owner it was given a pointer to. The form must
        // also be gone before the next build, which replaces the properties it was built on.
        btn.reset();
        inner.reset();
        outer.reset();
        form.reset();
        owner.reset();
        // Without this the next build would find the templates by name and append its elements
        // again, so the second pass would have two buttons named btn in Inner.
        source.forms.clear();
        template_form(u"FormTest");
    }
}

using Raise = std::function<bool(Control& raiser, Control* sender)>;

// The name must match the event word that Recording writes, because the expected path is built
// from it. climbs says both how far the event travels and what the raiser is answered.
struct RaiseCase {
    const char* name;
    Raise raise;
    bool climbs;
};

TEST_F(EventsTest, ReservedEventsGoNowhereAndTheOthersClimbToTheOwner) {
    build(true);
    const RaiseCase cases[] = {
        {"event1", [](Control& c, Control* s) { return c.on_event1(s, 1); }, false},
        {"event3", [](Control& c, Control* s) { return c.on_event3(s, 1); }, false},
        {"event5", [](Control& c, Control* s) { return c.on_event5(s, 1); }, false},
        {"event6", [](Control& c, Control* s) { return c.on_event6(s, 1); }, false},
        {"event7", [](Control& c, Control* s) { return c.on_event7(s, 1); }, false},
        {"event8", [](Control& c, Control* s) { return c.on_event8(s, 1); }, false},
        {"event10", [](Control& c, Control* s) { return c.on_event10(s, 1); }, false},
        {"event11", [](Control& c, Control* s) { return c.on_event11(s, 1); }, true},
        {"cell_edited", [](Control& c, Control* s) { return c.on_cell_edited(s, 1, 2); }, true},
        {"scroll", [](Control& c, Control* s) { return c.on_scroll(s); }, true},
        {"track", [](Control& c, Control* s) { return c.on_track(s, 0.5); }, true},
        {"state_changed", [](Control& c, Control* s) { return c.on_state_changed(s); }, true},
        {"text_changed", [](Control& c, Control* s) { return c.on_text_changed(s); }, true},
        {"changed", [](Control& c, Control* s) { return c.on_changed(s); }, true},
        {"highlight_changed", [](Control& c, Control* s) { return c.on_highlight_changed(s); },
         true},
        {"dropdown", [](Control& c, Control* s) { return c.on_dropdown(s); }, true},
    };
    // Only the owner handles anything here, so a true answer shows that the event reached the top
    // and that the result came back through form, outer and inner.
    owner->handles = {"event11", "cell_edited",       "scroll",
                      "track",   "state_changed",     "text_changed",
                      "changed", "highlight_changed", "dropdown"};
    for (const RaiseCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string e = c.name;
        journal.clear();
        bool answer = c.raise(*btn, btn.get());
        std::string path = "btn." + e + " btn";
        // For scroll this gives btn.scroll btn, then the same event from inner, outer, form and
        // owner, with btn as the sender throughout.
        if (c.climbs)
            path += " | inner." + e + " btn | outer." + e + " btn | form." + e + " btn | owner." +
                    e + " btn";
        EXPECT_EQ(journal.take(), path);
        EXPECT_EQ(answer, c.climbs);

        // Raised on a container, the same holds.
        bool from_form = false;
        // The form is tried with one event of each sort: event1 stops there, event11 goes on to
        // the owner. The take above has emptied the journal, so the form's line comes first.
        if (e == "event1")
            from_form = form->on_event1(btn.get(), 0);
        else if (e == "event11")
            from_form = form->on_event11(btn.get(), 0);
        else
            continue;
        EXPECT_EQ(journal.take(),
                  c.climbs ? "form." + e + " btn | owner." + e + " btn" : "form." + e + " btn");
        EXPECT_EQ(from_form, c.climbs);
    }
}

// Recording writes the command text as part of the event, so a handles entry would have to be the
// whole of "command Main" to stop this climb. Nobody has one, and it runs to the owner.
TEST_F(EventsTest, CommandCarriesNoSenderAndClimbsLikeTheRest) {
    build(true);
    journal.clear();
    btn->on_command(u"Main");
    EXPECT_EQ(journal.take(), "btn.command Main | inner.command Main | outer.command Main | "
                              "form.command Main | owner.command Main");
}

TEST_F(EventsTest, TakingTheFocusDeepInsideLeavesEveryEnclosingPanelFocused) {
    build(true);
    form->set_active(true);
    journal.clear();
    btn->take_focus();
    // Focus is kept level by level: each container names its own focused child, so the way down to
    // btn is checked as a chain of three.
    EXPECT_EQ(form->focused(), outer.get());
    EXPECT_EQ(outer->container()->focused(), inner.get());
    EXPECT_EQ(inner->container()->focused(), btn.get());
    EXPECT_TRUE(btn->has_focus());
    EXPECT_TRUE(outer->has_focus());
    // The request climbs panel by panel; the form's owner hears the end of it.
    std::string seen = journal.take();
    // Pieces are searched for instead of the whole text, because the probe's focus_gained line
    // goes into the same journal.
    EXPECT_NE(seen.find("inner.focus_request | "), std::string::npos) << seen;
    EXPECT_NE(seen.find("outer.focus_request | "), std::string::npos) << seen;
    EXPECT_NE(seen.find("form.focus_request | owner.focus_request"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("btn.focus_request"), std::string::npos) << "a control ignores it";
}

} // namespace
