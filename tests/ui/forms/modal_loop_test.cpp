// Modal loops: nested forms end in the right order whoever closes first, a quit ends them all,
// forms below a running one are disabled, and the drop-down popup closes on a tap outside it.
#include "platform/window_test_hooks.h"
#include "tests/ui/controls/control_fixture.h"
#include "ui/forms/form_combo.h"
#include "ui/forms/form_impl.h"
#include "ui/forms/framework_messages.h"
#include "ui/forms/message_loop.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace controls_test;

// A form that runs a step of the test's script when a text is handed over to it, from inside
// its own loop.
class ScriptedForm : public ui::Form {
public:
    using Form::Form;
    std::function<void(const std::u16string&)> step;
    void on_copy_data(const std::u16string& text) override {
        if (step)
            step(text);
    }
};

// The length is in bytes without a terminator, so u"go" goes over as 4. WM_COPYDATA lends the
// buffer just until SendMessageW returns. The callers hand over before they call do_modal, yet the
// step finds its loop already counted, so they rely on the text being acted on later, from that
// loop.
void hand_over(ui::Form& form, const std::u16string& text) {
    COPYDATASTRUCT copy{0, DWORD(text.size() * 2), const_cast<char16_t*>(text.data())};
    SendMessageW(form.window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

class ModalLoopTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        // The templates are registered ahead of build_form; the drop-down test, which adds one
        // later, has to drop the form and build again.
        for (const char16_t* name : {u"LoopA", u"LoopB", u"LoopC"})
            template_form(name);
        build_form();
    }

    // The name picks one of the templates from SetUp. The caller owns the form, and its loop does
    // not run until do_modal is called on it.
    std::unique_ptr<ScriptedForm> make(const std::u16string& name, ui::Form* parent) {
        return std::make_unique<ScriptedForm>(parent, properties.get(), name, nullptr);
    }

    // Runs A, B over A and C over B; `innermost` runs inside C's loop. Returns the order in
    // which the loops returned.
    using Inner =
        std::function<void(const std::u16string&, ScriptedForm&, ScriptedForm&, ScriptedForm&)>;
    // A loop that returns while its form is still open is written "<name> open".
    std::vector<std::string> run_three(Inner innermost) {
        std::vector<std::string> returned;
        auto a = make(u"LoopA", nullptr);
        // Declared outside the steps that fill them, because `innermost` gets references to both
        // and their windows are still examined after their loops have returned.
        std::unique_ptr<ScriptedForm> b, c;
        a->step = [&](const std::u16string&) {
            b = make(u"LoopB", a.get());
            b->step = [&](const std::u16string&) {
                c = make(u"LoopC", b.get());
                c->step = [&](const std::u16string& text) {
                    // This step runs on top of the loops of A and B, whose do_modal calls are
                    // still on the stack, hence three loops with C as the active form.
                    EXPECT_EQ(ui::active_form(), c.get());
                    EXPECT_EQ(ui::running_loops(), 3);
                    innermost(text, *a, *b, *c);
                };
                // The text must be handed over before do_modal, which does not return until the
                // loop has ended.
                hand_over(*c, u"go");
                // C's loop has not started yet: it is B's loop, already running, that holds A
                // disabled.
                EXPECT_FALSE(IsWindowEnabled(a->window()));
                ui::Form::do_modal(c.get());
                // A closed form is hidden, so a window still visible here means that something
                // other than its own close ended the loop.
                returned.push_back(IsWindowVisible(c->window()) ? "C open" : "C");
                // This holds even when the innermost step has already closed B: the active form
                // follows the running loop, not whether the window is open.
                EXPECT_EQ(ui::active_form(), b.get());
            };
            hand_over(*b, u"go");
            ui::Form::do_modal(b.get());
            returned.push_back(IsWindowVisible(b->window()) ? "B open" : "B");
            EXPECT_TRUE(IsWindowEnabled(a->window())) << "enabled again once B's loop is over";
        };
        hand_over(*a, u"go");
        ui::Form::do_modal(a.get());
        returned.push_back(IsWindowVisible(a->window()) ? "A open" : "A");
        EXPECT_EQ(ui::active_form(), nullptr);
        EXPECT_EQ(ui::running_loops(), 0);
        // Each form is the parent of the next, so the inner ones are destroyed first and A goes
        // last, when the function returns.
        c.reset();
        b.reset();
        return returned;
    }
};

TEST_F(ModalLoopTest, EachLoopEndsOnlyWhenItsOwnFormClosesInnermostFirst) {
    struct Case {
        const char* what;
        // One letter per form, closed from left to right. With "A" and then "CB", the text "go"
        // closes A and hands over "later"; C's loop is still running, takes it and closes C and B.
        // The loops return as C, B, A.
        std::string first, later; // forms closed in C's first step and in a later one
    };
    const Case cases[] = {
        {"innermost first", "CBA", ""},
        {"outermost first", "ABC", ""},
        {"an outer form closes while C still runs", "A", "CB"},
        {"both outer forms close while C still runs", "BA", "C"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto order = run_three(
            [&](const std::u16string& text, ScriptedForm& a, ScriptedForm& b, ScriptedForm& c) {
                const std::string& closing = text == u"go" ? k.first : k.later;
                for (char which : closing)
                    (which == 'A' ? a : which == 'B' ? b : c).close();
                // Sent from the first step alone, or "later" would keep handing itself over.
                if (text == u"go" && !k.later.empty())
                    hand_over(c, u"later");
            });
        // An outer do_modal cannot return before the one called inside it, so the order alone
        // proves little. The missing " open" is what shows that closing A did not end C's loop
        // early.
        EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A"}));
    }
}

TEST_F(ModalLoopTest,
       ALoopDisablesTheOtherFormsAndGivesBackOnlyWhatItTookThenItsParentComesForward) {
    auto held = make(u"LoopC", nullptr);
    EnableWindow(held->window(), FALSE); // disabled by its own code before the loop
    auto a = make(u"LoopA", nullptr);
    auto b = make(u"LoopB", a.get());
    b->step = [&](const std::u16string&) {
        EXPECT_FALSE(IsWindowEnabled(a->window()));
        // The fixture's own form is not an ancestor of B, and the loop disables it all the same.
        EXPECT_FALSE(IsWindowEnabled(form->window()));
        EXPECT_TRUE(IsWindowEnabled(b->window()));
        // Another form is put in front on purpose, so that finding A in the foreground at the end
        // shows that the end of the loop brought it there.
        SetForegroundWindow(form->window());
        b->close();
    };
    hand_over(*b, u"go");
    ui::Form::do_modal(b.get());
    EXPECT_TRUE(IsWindowEnabled(a->window()));
    EXPECT_TRUE(IsWindowEnabled(form->window()));
    EXPECT_FALSE(IsWindowEnabled(held->window())) << "not the loop's to give back";
    EXPECT_EQ(GetForegroundWindow(), a->window());
}

TEST_F(ModalLoopTest, AQuitEndsEveryLoopAndIsTakenOnce) {
    auto order = run_three([](const std::u16string&, ScriptedForm&, ScriptedForm&, ScriptedForm&) {
        // One quit is posted for three loops: whichever takes it first has to let the outer ones
        // know, or they would go on waiting.
        PostQuitMessage(3);
    });
    EXPECT_EQ(order, (std::vector<std::string>{"C open", "B open", "A open"}));
    // A quit left in the queue would end the next loop run on this thread, so the outermost loop
    // must not leave one behind.
    MSG left;
    EXPECT_FALSE(PeekMessageW(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(ModalLoopTest, AFormThatWillNotCloseKeepsItsLoopRunning) {
    class Stubborn : public ScriptedForm {
    public:
        using ScriptedForm::ScriptedForm;
        bool agree = false;
        // close() asks this first, and a false answer leaves the window visible and the loop
        // running.
        bool can_close() override { return agree; }
    };
    auto stubborn = std::make_unique<Stubborn>(nullptr, properties.get(), u"LoopA", nullptr);
    int steps = 0;
    // On "first" the close is refused, the form then agrees and hands itself "second", whose close
    // succeeds. Had the refused close ended the loop, `steps` would have stayed at 1.
    stubborn->step = [&](const std::u16string& text) {
        ++steps;
        stubborn->close();
        if (text == u"first") {
            EXPECT_TRUE(IsWindowVisible(stubborn->window()));
            stubborn->agree = true;
            hand_over(*stubborn, u"second");
        }
    };
    hand_over(*stubborn, u"first");
    ui::Form::do_modal(stubborn.get());
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(IsWindowVisible(stubborn->window()));
}

TEST_F(ModalLoopTest, TheDropDownPopupClosesOnATapOutsideAndPassesATapInside) {
    template_form(u"Combo", {60, 40});
    add(placed(u"cell", {0, 0}, {60, 40}), u"Combo");
    form.reset();
    build_form();
    MoveWindow(form->window(), 0, 26, 240, 268, TRUE);
    pump();
    auto combo = std::make_unique<ui::FormCombo>(form.get(), properties.get(), u"Combo", nullptr,
                                                 Point{10, 20}, Point{60, 40});
    auto cell = probe(u"cell", combo.get());
    RECT r{};
    GetWindowRect(combo->window(), &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 26 + 20) << "placed below the parent's client point";
    EXPECT_EQ(GetCapture(), combo->window());

    // Pen positions are on the screen. The popup's corner is at 10,46, so 15,50 arrives in the
    // cell as 5,4.
    PlatformTest_Pen(WM_LBUTTONDOWN, 15, 50);
    PlatformTest_Pen(WM_LBUTTONUP, 15, 50);
    pump();
    EXPECT_EQ(journal.take().find("cell.down0 5,4") != std::string::npos, true)
        << "a tap inside reaches the popup's control in its own coordinates";
    EXPECT_EQ(GetCapture(), combo->window());

    // The popup covers 10 to 70 across and 46 to 86 down, so 200,200 is well outside.
    PlatformTest_Pen(WM_LBUTTONDOWN, 200, 200);
    // The close posted the popup's end; its loop takes it and returns.
    ui::message_loop(combo->window());
    EXPECT_NE(GetCapture(), combo->window());
    PlatformTest_Pen(WM_LBUTTONUP, 200, 200);
    // The cell was made inside the popup and so is destroyed before it.
    cell.reset();
    combo.reset();
    pump();
}

} // namespace
