// The form: placement by the start-position modes, timers, painting through the back buffer or
// directly, an empty client, and texts handed over by WM_COPYDATA.
#include "foundation/registry.h"
#include "platform/dialog_test_hooks.h"
#include "platform/gdi.h"
#include "platform/window_test_hooks.h"
#include "tests/ui/controls/control_fixture.h"
#include "ui/controls/posted_message_box.h"
#include "ui/forms/form_impl.h"
#include "ui/forms/framework_messages.h"
#include "ui/forms/message_loop.h"
#include "ui/forms/placement.h"
#include "ui/forms/wait_cursor.h"
#include "ui/skin/platform_kind.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace controls_test;
using ui::AxisPlacementInput;
using ui::AxisSpan;

// Holds the "Flicker" value that a form consults for its way of painting.
const char16_t* const kZarniKey = u"HKEY_CURRENT_USER\\Software\\Zarni";

// Centring adds half the spare room to the start: 26 + (268 - 100) / 2 = 110, or over a parent 50
// + (160 - 100) / 2 = 80. The far edge is 26 + 268 - 100 = 194. With one pixel too many, (240 -
// 241) / 2 must give 0; rounding down would put the window at -1.
TEST(FormPlacement, EachModePlacesOneAxisAsTheTableSays) {
    struct Case {
        const char* what;
        int mode, minimum, current_size, current_position, skin_position;
        // Spans are {position, size}, not {start, end}: {26, 268} ends at 294.
        AxisSpan work, parent;
        AxisSpan expected;
    };
    const AxisSpan work{0, 240};
    const Case cases[] = {
        {"0 at the skin's position", 0, 100, 240, 7, 15, work, work, {15, 100}},
        {"1 centred in the work area", 1, 200, 240, 0, 0, work, work, {20, 200}},
        {"1 too wide truncates toward zero", 1, 241, 240, 0, 0, work, work, {0, 241}},
        {"1 centred below the title bar", 1, 100, 0, 0, 0, {26, 268}, {26, 268}, {110, 100}},
        {"2 centred over the parent", 2, 100, 240, 0, 0, work, {50, 160}, {80, 100}},
        {"3 fills the work area", 3, 100, 240, 0, 0, {26, 268}, work, {26, 268}},
        {"3 keeps a larger minimum at the top", 3, 300, 240, 0, 0, {26, 268}, work, {26, 300}},
        {"4 at the work-area origin", 4, 100, 240, 5, 9, {26, 268}, work, {26, 100}},
        {"5 against the far edge", 5, 100, 240, 0, 0, {26, 268}, work, {194, 100}},
        {"other keeps the place, grows to the minimum", 9, 300, 240, 12, 0, work, work, {12, 300}},
        {"other keeps a larger current size", 9, 100, 240, 12, 0, work, work, {12, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AxisPlacementInput in;
        in.mode = c.mode;
        in.minimum = c.minimum;
        in.current_size = c.current_size;
        in.current_position = c.current_position;
        in.skin_position = c.skin_position;
        in.work_area = c.work;
        in.parent = c.parent;
        AxisSpan got = ui::place_axis(in);
        EXPECT_EQ(got.position, c.expected.position);
        EXPECT_EQ(got.size, c.expected.size);
    }
}

class FormTest : public ControlFixture {
protected:
    // The registry value outlives the form that read it, so it is put back to 0 for whatever form
    // is built next.
    void TearDown() override {
        os::reg_write_dword(kZarniKey, u"Flicker", 0);
        ControlFixture::TearDown();
    }

    static RECT window_rect(HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    }

    // Coordinates are relative to the client area, unlike those of window_rect, which are on the
    // screen.
    static COLORREF pixel(HWND window, int x, int y) {
        HDC dc = GetDC(window);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return c;
    }
};

TEST_F(FormTest, TheSkinsStartPositionPlacesTheWindowInTheWorkArea) {
    // A 96-dpi Pocket PC of 240 x 320: the work area is (0, 26), 240 x 268.
    template_form(u"Centred", {200, 100}).integers = {{u"StartPosition", 1}};
    // The axes can have different modes: x only moves to the origin and keeps its 100, while y
    // stretches from 100 to the work area's 268.
    template_form(u"Filling", {100, 100}).integers = {{u"StartPositionX", 4},
                                                      {u"StartPositionY", 3}};
    template_form(u"Unplaced", {100, 100}).integers = {{u"StartPositionX", 1},
                                                       {u"StartPositionY", 6}};
    build_form();
    auto centred = std::make_unique<ui::Form>(nullptr, properties.get(), u"Centred", nullptr);
    RECT r = window_rect(centred->window());
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 26 + (268 - 100) / 2);
    EXPECT_EQ(r.right - r.left, 200);

    auto filling = std::make_unique<ui::Form>(nullptr, properties.get(), u"Filling", nullptr);
    r = window_rect(filling->window());
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 26);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 268);

    auto unplaced = std::make_unique<ui::Form>(nullptr, properties.get(), u"Unplaced", nullptr);
    RECT before = window_rect(unplaced->window());
    // A place and size that no mode would choose, so any placing by relayout would show.
    MoveWindow(unplaced->window(), 3, 4, 50, 60, TRUE);
    unplaced->relayout();
    r = window_rect(unplaced->window());
    EXPECT_EQ(r.left, 3) << "mode 6 on either axis leaves the window alone";
    EXPECT_EQ(r.bottom - r.top, 60);
    EXPECT_NE(before.left, 20);
}

// The ids come from one sequence for all forms, so a timer message can never be taken for another
// form's timer.
TEST_F(FormTest, TimerIdsAreSharedByAllFormsAndShortIntervalsBecomeTheSmallest) {
    template_form(u"Other");
    build_form();
    auto other = std::make_unique<ui::Form>(nullptr, properties.get(), u"Other", nullptr);
    int first = form->set_timer(0.5);
    int second = other->set_timer(0.5);
    EXPECT_EQ(second, first + 1);
    form->kill_timer(first);
    other->kill_timer(second);

    // Zero, a negative time and 0.4 milliseconds all fall below the smallest interval. They must
    // still give a running timer, neither an error nor one that stays silent.
    for (double seconds : {0.0, -3.0, 0.0004}) {
        SCOPED_TRACE(seconds);
        form->timer_messages.clear();
        int id = form->set_timer(seconds);
        advance(1);
        advance(1);
        // At least one message is enough, as the exact number of ticks depends on the smallest
        // interval.
        EXPECT_GE(std::count(form->timer_messages.begin(), form->timer_messages.end(), id), 1);
        form->kill_timer(id);
    }
    form->kill_timer(0); // nothing
}

TEST_F(FormTest, FlickerChoosesTheBackBufferColourOrTheDirectOne) {
    struct Case {
        DWORD flicker;
        COLORREF under_the_form;
    };
    for (Case c : {Case{0, RGB(0, 255, 255)}, Case{1, RGB(255, 0, 255)}}) {
        SCOPED_TRACE(c.flicker);
        // Written before the form is built again, because a form that already exists is not
        // expected to notice the change.
        os::reg_write_dword(kZarniKey, u"Flicker", c.flicker);
        form.reset();
        build_form();
        EXPECT_EQ(form->impl().flicker(), c.flicker != 0);
        UpdateWindow(form->window());
        pump();
        EXPECT_EQ(pixel(form->window(), 5, 5), c.under_the_form);
        // The last pixel of the 240 x 320 client shows that the painting reaches the far corner.
        EXPECT_EQ(pixel(form->window(), 239, 319), c.under_the_form);
    }
}

// A back buffer of 0 x 0 cannot be drawn on, so painting has to be skipped without leaving the
// form unable to paint later. The final pixel proves that a buffer of the new size was made.
TEST_F(FormTest, AnEmptyClientIsNotPaintedAndTheFormPaintsAgainOnceItHasASize) {
    build_form();
    MoveWindow(form->window(), 0, 0, 0, 0, TRUE);
    // Drops the old buffer, so that the next paint cannot fall back on one from the former size.
    form->reset_back_buffer();
    UpdateWindow(form->window());
    pump();
    EXPECT_EQ(form->size(), (Point{0, 0}));
    MoveWindow(form->window(), 0, 0, 240, 320, TRUE);
    UpdateWindow(form->window());
    pump();
    EXPECT_EQ(pixel(form->window(), 100, 100), RGB(0, 255, 255));
}

// While the pen is down the form holds the capture. If another window takes it, the pressed
// control must still hear a release or it would stay pressed; the point -1,-1 lies outside every
// control, so the release does not count as a click.
TEST_F(FormTest, ThePenIsHeldWhilePressedAndLosingItReleasesAtNoPoint) {
    add(placed(u"a", {0, 0}, {20, 20}));
    template_form(u"Other");
    build_form();
    auto a = probe(u"a");
    auto other = std::make_unique<ui::Form>(nullptr, properties.get(), u"Other", nullptr);
    SetForegroundWindow(form->window());
    pump();
    journal.clear();
    PlatformTest_Pen(WM_LBUTTONDOWN, 5, 5);
    pump();
    EXPECT_EQ(GetCapture(), form->window());
    SetCapture(other->window());
    pump();
    EXPECT_EQ(journal.take(), "a.enter | a.down0 5,5 | a.up0 -1,-1 | a.leave");
    // The real release comes after the control has already been let go, so it must add nothing to
    // the journal.
    PlatformTest_Pen(WM_LBUTTONUP, 5, 5);
    ReleaseCapture();
    pump();
    EXPECT_EQ(journal.take(), "") << "the release was delivered once";

    advance(600); // not a double tap
    PlatformTest_Pen(WM_LBUTTONDOWN, 6, 7);
    PlatformTest_Pen(WM_LBUTTONUP, 8, 9);
    pump();
    EXPECT_EQ(journal.take(), "a.enter | a.down0 6,7 | a.up0 8,9 | a.leave");
    EXPECT_EQ(GetCapture(), nullptr);
}

// On a Pocket PC the loop joins a key press with the character it makes, so a control can treat
// both as one event. A character without a key, such as the input panel's Backspace, is turned
// into a key press instead.
TEST_F(FormTest, TheLoopHandsAKeyAndItsCharacterOverTogetherAndTheInputMethodsTextWhole) {
    add(placed(u"a", {0, 0}, {20, 20}));
    build_form();
    auto a = probe(u"a");
    form->set_active(true);
    SetForegroundWindow(form->window());
    SetFocus(form->window());
    // Stands in for the real message loop. filter_message must return true for each message here,
    // meaning it has dealt with it and nothing is left to dispatch.
    auto run_queue = [] {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            EXPECT_TRUE(ui::filter_message(m));
    };
    // Clears out the messages from activation and focus before the journal starts.
    run_queue();
    journal.clear();
    PlatformTest_Key('Q', TRUE);
    run_queue();
    EXPECT_EQ(journal.take(),
              "a.char {q} | a.key_down " + std::to_string(ui::virtual_key_to_key_code('Q')))
        << "one message with both; the character never comes alone";
    PlatformTest_Key('Q', FALSE);
    PlatformTest_Char(8); // the input panel's Backspace: a character without a key
    run_queue();
    EXPECT_EQ(journal.take(), "a.key_up " + std::to_string(ui::virtual_key_to_key_code('Q')) +
                                  " | a.key_down " + std::to_string(ui::KEY_BACKSPACE));
    // The text arrives as one piece, not letter by letter. Ending the composition with null brings
    // an empty text, which tells the control that nothing is pending.
    PlatformTest_Composition(u"hello world");
    run_queue();
    PlatformTest_Composition(nullptr);
    run_queue();
    EXPECT_EQ(journal.take(), "a.char {hello world} | a.char {}");
}

TEST_F(FormTest, ActivatingTheWindowFocusesTheFirstControlAndDeactivatingTakesTheFocusAway) {
    add(placed(u"a", {0, 0}, {20, 20}));
    build_form();
    auto a = probe(u"a");
    journal.clear();
    // Sent straight to the window, so the test does not depend on which window the platform has in
    // front.
    SendMessageW(form->window(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(a->has_focus());
    SendMessageW(form->window(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(a->has_focus());
    EXPECT_EQ(journal.take(), "a.focus_gained | a.focus_lost");
}

TEST_F(FormTest, OnSmartphoneKeysAndTypedCharactersReachTheControlsStraightFromTheWindow) {
    // The kind of handheld is asked once a process: a process of its own runs as a Smartphone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Here the key comes before its character and as a separate event, the reverse of the order
    // the Pocket PC loop gives.
    const std::string expected =
        "a.key_down " + std::to_string(ui::virtual_key_to_key_code('Q')) + " | a.char {q}";
    // A failed EXPECT in the child would not reach this process, so the comparison is carried by
    // the exit code, 0 for a match, and the journal goes to stderr for a person to read. The
    // settings file is written before the form is built, so the child starts up as a Smartphone.
    EXPECT_EXIT(
        {
            std::ofstream(root.root().path() + "/.talkmesh/settings", std::ios::trunc)
                << "depth=32\nplatform=Smartphone\n";
            add(placed(u"a", {0, 0}, {20, 20}));
            build_form();
            auto a = probe(u"a");
            form->set_active(true);
            a->take_focus();
            SetForegroundWindow(form->window());
            SetFocus(form->window());
            pump();
            journal.clear();
            PlatformTest_Key('Q', TRUE);
            PlatformTest_Char(8); // a control character is no text
            pump();
            const std::string heard = journal.take();
            std::fprintf(stderr, "heard: %s\n", heard.c_str());
            std::exit(ui::is_smartphone() && heard == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Runs a step inside its own loop.
class HandOverFormForBoxes : public ui::Form {
public:
    HandOverFormForBoxes(ui::Form* parent, ui::Properties* properties, const std::u16string& name)
        : Form(parent, properties, name, nullptr) {}
    // May be empty; a hand-over then does nothing.
    std::function<void()> step;
    // Sends an empty hand-over. The form only queues it during the send and calls on_copy_data
    // once a loop runs, so a kick before do_modal runs the step inside that modal loop.
    void kick() {
        COPYDATASTRUCT copy{0, 0, nullptr};
        SendMessageW(window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    }
    void on_copy_data(const std::u16string&) override {
        if (step)
            step();
    }
};

// A box shown while painting would paint again inside the box's own loop.
std::vector<std::u16string> g_boxes;
// Returns at once and runs no loop, so a test can look at the list straight away.
void record_box(HWND, const std::u16string& caption, const std::u16string& text) {
    g_boxes.push_back(caption + u"|" + text);
}

// The report is put off in two ways: the box waits until the running message is done, and it
// belongs to the top form because the child is about to close.
TEST_F(FormTest, APictureThatFailsToLoadIsReportedOnceTheLoopRunsAndClosesAModalChild) {
    template_form(u"Child");
    build_form();
    g_boxes.clear();
    // Keeps the earlier call so that it can be put back; the setting is global and would otherwise
    // reach later tests.
    ui::MessageBoxCall previous = ui::set_message_box_call(record_box);
    auto child = std::make_unique<HandOverFormForBoxes>(form.get(), properties.get(), u"Child");
    // Runs from the child's own loop and refers to the child, which lives until the end of the
    // test.
    child->step = [&] {
        child->on_picture_failed_to_load(ui::PictureRef());
        EXPECT_TRUE(g_boxes.empty()) << "not while the child's message runs";
    };
    child->kick();
    // Returns only because the failed picture closes the child; if it did not, the test would hang
    // here.
    ui::Form::do_modal(child.get());
    EXPECT_FALSE(IsWindowVisible(child->window())) << "the modal child closed";
    pump(); // the loop that runs next shows the box
    EXPECT_EQ(g_boxes, (std::vector<std::u16string>{u"Out of memory|"}))
        << "the parent without a parent reported it";
    // Asked for directly, a box appears during the call, with no pump between.
    ui::Form::message_box(form.get(), u"Now", u"at once");
    EXPECT_EQ(g_boxes.back(), u"Now|at once");
    ui::set_message_box_call(previous);

    // A program that installs nothing still shows its boxes: the platform's box.
    const int shown = PlatformTest_LastBox(nullptr, 0, nullptr, 0, nullptr);
    // The answer must be set before the box opens, because message_box does not return until it
    // has one.
    PlatformTest_AnswerNextBox(IDOK);
    ui::Form::message_box(form.get(), u"Plain", u"platform box");
    char16_t caption[16] = {}, text[16] = {};
    UINT type = 0;
    EXPECT_EQ(PlatformTest_LastBox(caption, 16, text, 16, &type), shown + 1);
    EXPECT_EQ(narrow(caption) + "|" + narrow(text), "Plain|platform box");
    EXPECT_EQ(type, UINT(MB_OK));
}

// Keeps what the hand-over delivered.
class HandOverForm : public ui::Form {
public:
    using Form::Form;
    // Records the text first and then passes it to the base class, so the form's own handling
    // still takes place.
    void on_copy_data(const std::u16string& text) override {
        texts.push_back(text);
        Form::on_copy_data(text);
    }
    std::vector<std::u16string> texts;
};

// `bytes` counts bytes, not characters, which lets a test send an odd length. SendMessageW returns
// when the receiver is done with it, and the data need only stay valid until then.
LRESULT send_copy_data(HWND window, ULONG_PTR kind, const void* data, DWORD bytes) {
    COPYDATASTRUCT copy{kind, bytes, const_cast<void*>(data)};
    return SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

// Nothing is delivered during a send; the texts wait for the pump. Four are sent first so that the
// order shows: the last one sent comes out first.
TEST_F(FormTest, HandedOverTextsAreCopiedAndDeliveredNewestFirst) {
    template_form(u"Receiver");
    build_form();
    auto receiver = std::make_unique<HandOverForm>(nullptr, properties.get(), u"Receiver", nullptr);
    {
        std::u16string a = u"recognize", b = u"magic_on";
        send_copy_data(receiver->window(), 0, a.data(), DWORD(a.size() * 2));
        send_copy_data(receiver->window(), 0, b.data(), DWORD(b.size() * 2));
        // Overwriting the buffers before the pump proves that the form kept copies and not
        // pointers.
        a.assign(a.size(), u'x'); // the sender's buffer is only valid during the send
        b.assign(b.size(), u'x');
    }
    const char16_t with_zero[] = u"AB";
    // sizeof includes the closing zero: 3 units, 6 bytes, all of them delivered.
    send_copy_data(receiver->window(), 0, with_zero, sizeof with_zero);
    // Five bytes are two whole units and half of a third, so "od" arrives.
    send_copy_data(receiver->window(), 0, u"odd", 5);
    pump();
    ASSERT_EQ(receiver->texts.size(), 4u);
    EXPECT_EQ(receiver->texts[0], u"od") << "odd byte counts drop the half unit";
    EXPECT_EQ(receiver->texts[1], std::u16string(u"AB\0", 3)) << "the terminator is kept";
    EXPECT_EQ(receiver->texts[2], u"magic_on");
    EXPECT_EQ(receiver->texts[3], u"recognize");

    receiver->texts.clear();
    // One unit more than the limit holds, so the size check is tested right at its edge.
    std::vector<char16_t> huge(ui::FormImpl::kMaxCopyDataBytes / 2 + 1, u'a');
    send_copy_data(receiver->window(), 0, huge.data(), DWORD(huge.size() * 2));
    // Only kind 0 is accepted; this payload is otherwise well formed, 10 characters in 20 bytes.
    send_copy_data(receiver->window(), 7, u"other kind", 20);
    // An empty hand-over is still a valid one and arrives as an empty text.
    send_copy_data(receiver->window(), 0, nullptr, 0);
    PostMessageW(receiver->window(), ui::WM_PENDING_STRING, 0, 0); // nothing waits: nothing
    pump();
    ASSERT_EQ(receiver->texts.size(), 1u) << "oversized and foreign payloads are refused";
    EXPECT_EQ(receiver->texts[0], u"");
}

TEST_F(FormTest, AHandOverRestoresAMinimisedFormAndBringsItToTheFront) {
    template_form(u"Receiver");
    build_form();
    auto receiver = std::make_unique<HandOverForm>(nullptr, properties.get(), u"Receiver", nullptr);
    // Minimised and behind another form, so that restoring and coming to the front are both
    // needed.
    receiver->minimize();
    SetForegroundWindow(form->window());
    pump();
    // Without this the checks below could pass on a window that was never minimised.
    ASSERT_TRUE(IsIconic(receiver->window()));
    send_copy_data(receiver->window(), 0, u"x", 2);
    pump();
    EXPECT_FALSE(IsIconic(receiver->window()));
    EXPECT_TRUE(IsWindowVisible(receiver->window()));
    EXPECT_EQ(GetForegroundWindow(), receiver->window());
}

// The form's own caption, looked up under its name, goes before the program's name.
TEST_F(FormTest, ANewLanguageRetitlesTheWindowWithTheFormsCaptionOrTheProgramsName) {
    build_form();
    auto title = [&] {
        char16_t text[64] = {};
        GetWindowTextW(form->window(), text, 64);
        return narrow(text);
    };
    struct Case {
        const char* file;
        const char* expected;
    };
    // The order matters: all cases use the same form, and the last expects the title that the
    // second one left.
    const Case cases[] = {
        {"FormTest_caption=Front\nskin_ProgramName=Program\n", "Front"},
        {"skin_ProgramName=Program\n", "Program"},
        {"Other=Text\n", "Program"}, // neither: the title stays
    };
    for (const Case& c : cases) {
        use_language(c.file);
        EXPECT_EQ(title(), c.expected) << c.file;
    }
}

TEST_F(FormTest, AWaitCursorShowsWhileItLivesAndGivesTheCursorBack) {
    // The standard cursors are shared, so loading one again gives the same handle and the handles
    // can be compared.
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    SetCursor(arrow);
    {
        // The cursor belongs to the object's scope: the destructor puts back the one that was
        // showing before, here the arrow.
        ui::WaitCursor wait;
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(GetCursor(), arrow);
}

// To tell a hold from a tap the form waits inside its handling of the press. A release that ends
// the wait early has to stay in the queue, or the tap would never get its button-up.
TEST_F(FormTest, AHoldOnAControlThatWantsGesturesBecomesTheHoldButtonAndATapStaysATap) {
    add(placed(u"a", {0, 0}, {40, 40}));
    build_form();
    auto a = probe(u"a");
    a->set_gestures(true);
    SetForegroundWindow(form->window());
    pump();

    // Released before the hold time: the gesture leaves the release queued for the tap.
    journal.clear();
    PlatformTest_Pen(WM_LBUTTONDOWN, 5, 5);
    // Queued before the pump, so the waiting gesture finds the release at once.
    PlatformTest_Pen(WM_LBUTTONUP, 5, 5);
    pump();
    EXPECT_EQ(journal.take(), "a.enter | a.down0 5,5 | a.up0 5,5 | a.leave");

    // Held: the clock runs on while the gesture waits, and the hold arrives instead of a tap.
    advance(600);
    std::atomic<bool> done{false};
    // The dispatch below blocks this thread until the hold time is over, and the test clock does
    // not move by itself. A second thread must therefore advance it, 20 per step, or the wait
    // would never end.
    std::thread clock([&] {
        while (!done.load()) {
            PlatformTest_AdvanceClock(20);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    PlatformTest_Pen(WM_LBUTTONDOWN, 6, 7);
    MSG m{};
    // Takes just the press from the queue and dispatches it by hand, so that the clock can be
    // stopped as soon as the hold is decided.
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    DispatchMessageW(&m);
    done = true;
    // The thread must have finished before `done` and `clock` go out of scope.
    clock.join();
    // The hold arrives as button 2, both down and up, while the pen is still on the screen.
    EXPECT_EQ(journal.take(), "a.enter | a.down2 6,7 | a.up2 6,7 | a.leave");
    // Lifts the pen so that the test does not end with it pressed.
    PlatformTest_Pen(WM_LBUTTONUP, 6, 7);
    pump();
}

} // namespace
