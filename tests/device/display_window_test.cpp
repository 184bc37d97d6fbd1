/*
 * Checks the desktop display window from both ends. Made-up SDL events are pushed into SDL's
 * queue, one pump drains them, and the pen and key calls that reach a recorder are compared with
 * an exact list, so an extra call fails a test as surely as a missing one. In the other direction
 * a frame is shown and single pixels are read back from the window's renderer. The fixture opens a
 * fresh window for each of its tests and empties the recorder after the opening events. Pushed
 * positions are window pixels while recorded ones are screen pixels, so at the usual scale
 * expected values are half of those pushed.
 */
#include "device/server/display_window.h"

#include "platform/keys.h"
#include "platform/message.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace device {
namespace {

// Compared member by member, so a list of these checks the message, the position and the order of
// calls at once.
struct Pen {
    std::uint32_t message;
    int x, y;
    bool operator==(const Pen&) const = default;
};

struct Key {
    std::uint32_t key;
    bool down;
    bool operator==(const Key&) const = default;
};

// gtest finds this through the argument's namespace and prints a failed list readably. The stream
// goes back to decimal before the coordinates, because std::hex stays in force until changed.
std::ostream& operator<<(std::ostream& out, const Pen& pen) {
    return out << "pen(0x" << std::hex << pen.message << std::dec << ", " << pen.x << ", " << pen.y
               << ")";
}

std::ostream& operator<<(std::ostream& out, const Key& key) {
    return out << "key(0x" << std::hex << key.key << std::dec << (key.down ? ", down)" : ", up)");
}

// Stores calls in the order they arrive. Pens and keys go to separate lists, so the order between
// a pen call and a key call is not kept.
class Recorder : public ScreenInput {
public:
    void pen(std::uint32_t message, int x, int y) override { pens.push_back({message, x, y}); }
    void key(std::uint32_t virtual_key, bool down) override { keys.push_back({virtual_key, down}); }
    std::vector<Pen> pens;
    std::vector<Key> keys;
};

// A 240x320 screen at 96 dpi, shown at twice its size by SDL's windowless video drivers.
class DisplayWindowTest : public ::testing::Test {
protected:
    // Tries each driver in turn and keeps the first that opens a window. When none does, the test
    // is skipped with every driver's error in the message; TearDown still runs and restores the
    // environment.
    void SetUp() override {
        // Copied into a string because the setenv calls below may invalidate the pointer getenv
        // returned. The optional tells a variable that was unset from one that was empty.
        if (const char* old = std::getenv("SDL_VIDEODRIVER"))
            old_driver_ = old;
        std::string reasons;
        for (const char* driver : {"dummy", "offscreen"}) {
            setenv("SDL_VIDEODRIVER", driver, 1);
            std::string error;
            display_ = open_display_window(240, 320, 96, error);
            if (display_)
                break;
            reasons += std::string(" ") + driver + ": " + error;
        }
        if (!display_)
            GTEST_SKIP() << "no windowless SDL video driver opens a window here:" << reasons;
        window_ = find_window();
        ASSERT_NE(window_, nullptr);
        pump(); // the window's own events (shown, exposed)
        input_ = Recorder{};
    }

    // The window goes first, while the driver variable still has the value it was opened under. A
    // variable that was unset before is removed again rather than left empty.
    void TearDown() override {
        display_.reset();
        if (old_driver_)
            setenv("SDL_VIDEODRIVER", old_driver_->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

    // Looks the window up by its title, trying ids from 1 upwards, since the tests need the SDL
    // handle to address events to it. If several windows match, the highest id wins; with no match
    // the result is null and SetUp fails.
    static SDL_Window* find_window() {
        SDL_Window* found = nullptr;
        for (Uint32 id = 1; id < 10000; ++id)
            if (SDL_Window* window = SDL_GetWindowFromID(id))
                if (std::strcmp(SDL_GetWindowTitle(window), "Talkmesh device") == 0)
                    found = window;
        return found;
    }

    bool pump() { return display_->pump(input_); }

    // Window coordinates, as the desktop reports them.
    void button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(window_);
        // Tells a real mouse from SDL's copies of touch input, which carry SDL_TOUCH_MOUSEID.
        event.button.which = which;
        event.button.button = button;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        // SDL_PushEvent returns 1 only when the event was queued; 0 means a filter dropped it. The
        // assertion leaves just this helper, so the test body carries on after a failure.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    void motion(int x, int y, Uint32 which = 0) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(window_);
        event.motion.which = which;
        event.motion.x = x;
        event.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // Pushing an event does not change SDL's own keyboard state, so a held modifier has to be
    // passed in `mod` with each key.
    void key(Uint32 type, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, bool repeat = false) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SDL_GetWindowID(window_);
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    void tap_key(SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
        key(SDL_KEYDOWN, scancode, mod);
        key(SDL_KEYUP, scancode, mod);
    }

    // The colour the window shows at a window point, 0x00RRGGBB.
    std::uint32_t shown_at(int x, int y) {
        // The renderer's scaling is switched off for the read and the logical size put back
        // afterwards, so later frames are still drawn scaled.
        SDL_Renderer* renderer = SDL_GetRenderer(window_);
        // Read pixels in window coordinates, not the logical ones.
        int logical_w = 0, logical_h = 0;
        SDL_RenderGetLogicalSize(renderer, &logical_w, &logical_h);
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        SDL_RenderSetViewport(renderer, nullptr);
        const SDL_Rect point{x, y, 1, 1};
        std::uint32_t pixel = 0;
        EXPECT_EQ(SDL_RenderReadPixels(renderer, &point, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0)
            << SDL_GetError();
        SDL_RenderSetLogicalSize(renderer, logical_w, logical_h);
        // Drops the alpha byte, leaving a value that compares directly with framebuffer pixels.
        return pixel & 0x00FFFFFF;
    }

    std::unique_ptr<DisplayWindow> display_;
    // Borrowed: the fixture uses this handle but does not destroy it.
    SDL_Window* window_ = nullptr;
    Recorder input_;
    std::optional<std::string> old_driver_;
};

TEST_F(DisplayWindowTest, OpensTitledAtTwiceTheSizeOfA96DpiScreen) {
    EXPECT_STREQ(SDL_GetWindowTitle(window_), "Talkmesh device");
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 640);
    EXPECT_TRUE(SDL_GetWindowFlags(window_) & SDL_WINDOW_RESIZABLE);
}

// Halving gives the expected points: 20, 40 becomes 10, 20 and the release at 30, 60 becomes 15,
// 30, its own place rather than the last move's. The motions before the press and after the
// release leave no record.
TEST_F(DisplayWindowTest, LeftButtonIsTheStylusInFramebufferPixels) {
    motion(100, 100); // no move without the stylus down
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 20, 40);
    motion(22, 44);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 60);
    motion(50, 50);
    ASSERT_TRUE(pump());
    EXPECT_EQ(input_.pens,
              (std::vector<Pen>{
                  {WM_LBUTTONDOWN, 10, 20}, {WM_MOUSEMOVE, 11, 22}, {WM_LBUTTONUP, 15, 30}}));
    EXPECT_TRUE(input_.keys.empty());
}

// Positions are clamped to 0..239 and 0..319 after scaling: -50, 5000 becomes 0, 319 and 2000, -3
// becomes 239, 0. The release must arrive even though it lies outside.
TEST_F(DisplayWindowTest, DragOutsideTheWindowStaysOnTheScreensEdge) {
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 478, 638);
    motion(-50, 5000);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2000, -3);
    ASSERT_TRUE(pump());
    EXPECT_EQ(input_.pens,
              (std::vector<Pen>{
                  {WM_LBUTTONDOWN, 239, 319}, {WM_MOUSEMOVE, 0, 319}, {WM_LBUTTONUP, 239, 0}}));
}

TEST_F(DisplayWindowTest, OtherButtonsAndTouchCopiesAreNotTheStylus) {
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);
    motion(12, 12);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 14, 14);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10, SDL_TOUCH_MOUSEID);
    motion(12, 12, SDL_TOUCH_MOUSEID);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 14, 14, SDL_TOUCH_MOUSEID);
    ASSERT_TRUE(pump());
    EXPECT_TRUE(input_.pens.empty());
}

// F5 gives VK_THOME while the Home key gives VK_HOME, two different codes. The editing keys at the
// end are only pressed, so only their downs are expected.
TEST_F(DisplayWindowTest, KeyboardPlaysTheHandheldsKeys) {
    tap_key(SDL_SCANCODE_Q);
    tap_key(SDL_SCANCODE_F3);
    tap_key(SDL_SCANCODE_F5);
    key(SDL_KEYDOWN, SDL_SCANCODE_UP);
    key(SDL_KEYDOWN, SDL_SCANCODE_UP, KMOD_NONE, true); // held: the handheld repeats downs
    key(SDL_KEYUP, SDL_SCANCODE_UP);
    tap_key(SDL_SCANCODE_PRINTSCREEN); // not a handheld key
    key(SDL_KEYUP, SDL_SCANCODE_W);    // released without a press here
    for (SDL_Scancode editing :
         {SDL_SCANCODE_INSERT, SDL_SCANCODE_DELETE, SDL_SCANCODE_HOME, SDL_SCANCODE_END})
        key(SDL_KEYDOWN, editing);
    ASSERT_TRUE(pump());
    EXPECT_EQ(input_.keys, (std::vector<Key>{{'Q', true},
                                             {'Q', false},
                                             {VK_TTALK, true},
                                             {VK_TTALK, false},
                                             {VK_THOME, true},
                                             {VK_THOME, false},
                                             {VK_TUP, true},
                                             {VK_TUP, true},
                                             {VK_TUP, false},
                                             {VK_INSERT, true},
                                             {VK_DELETE, true},
                                             {VK_HOME, true},
                                             {VK_END, true}}));
}

// Alt itself leaves no record. The release of 3 must match what its press was sent as, whatever
// Alt does in between.
TEST_F(DisplayWindowTest, AltWithADigitIsAnApplicationButton) {
    key(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT);
    key(SDL_KEYDOWN, SDL_SCANCODE_3, KMOD_LALT);
    key(SDL_KEYUP, SDL_SCANCODE_LALT);
    key(SDL_KEYUP, SDL_SCANCODE_3); // Alt let go first: still the button's release
    key(SDL_KEYDOWN, SDL_SCANCODE_RALT, KMOD_RALT);
    tap_key(SDL_SCANCODE_6, KMOD_RALT);
    tap_key(SDL_SCANCODE_7, KMOD_RALT); // no seventh button, and no digit either
    key(SDL_KEYUP, SDL_SCANCODE_RALT);
    // With both Alts up the same key is a plain digit again.
    tap_key(SDL_SCANCODE_3);
    ASSERT_TRUE(pump());
    EXPECT_EQ(input_.keys, (std::vector<Key>{{VK_APP3, true},
                                             {VK_APP3, false},
                                             {VK_APP6, true},
                                             {VK_APP6, false},
                                             {'3', true},
                                             {'3', false}}));
}

// The lift comes at the last known position, 40, 60 halved to 20, 30, and not at the late
// release's 0, 0. Each press ends with exactly one release.
TEST_F(DisplayWindowTest, LosingTheFocusLiftsTheStylusAndReleasesHeldKeys) {
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 20, 40);
    motion(40, 60);
    key(SDL_KEYDOWN, SDL_SCANCODE_F1);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = SDL_GetWindowID(window_);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    // The desktop's late releases find nothing held.
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 0);
    key(SDL_KEYUP, SDL_SCANCODE_F1);
    ASSERT_TRUE(pump());
    EXPECT_EQ(input_.pens,
              (std::vector<Pen>{
                  {WM_LBUTTONDOWN, 10, 20}, {WM_MOUSEMOVE, 20, 30}, {WM_LBUTTONUP, 20, 30}}));
    EXPECT_EQ(input_.keys, (std::vector<Key>{{VK_TSOFT1, true}, {VK_TSOFT1, false}}));
}

TEST_F(DisplayWindowTest, ClosingTheWindowEndsThePump) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_FALSE(pump());
    // No second quit is pushed: the window has to remember that it was closed.
    EXPECT_FALSE(pump());
}

TEST_F(DisplayWindowTest, ShowsTheFramebufferScaled) {
    std::vector<std::uint32_t> pixels(240 * 320, 0x000000FF);
    // Screen pixel 10, 20 covers window pixels 20..21 by 40..41 at twice the size, so 21, 41 shows
    // it and 23, 41 already belongs to its neighbour 11, 20.
    pixels[20 * 240 + 10] = 0x00FF8000;
    display_->show(pixels, 240, 320);
    EXPECT_EQ(shown_at(21, 41), 0x00FF8000u);
    EXPECT_EQ(shown_at(23, 41), 0x000000FFu);

    // Too short for its size: ignored, the last frame stays.
    display_->show(std::vector<std::uint32_t>(240 * 320 - 1, 0x00FFFFFF), 240, 320);
    display_->show({}, 240, 320);
    EXPECT_EQ(shown_at(21, 41), 0x00FF8000u);
}

// A frame with swapped sides changes the window to 640x480, and the pen limits with it: a release
// at x 700 ends at 319, where the old width would have stopped it at 239.
TEST_F(DisplayWindowTest, RotationResizesTheWindowAndTheStylusFollows) {
    display_->show(std::vector<std::uint32_t>(320 * 240, 0x0000FF00), 320, 240);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(shown_at(639, 479), 0x0000FF00u);

    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300, 100);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 700, 479);
    ASSERT_TRUE(pump());
    EXPECT_EQ(input_.pens, (std::vector<Pen>{{WM_LBUTTONDOWN, 150, 50}, {WM_LBUTTONUP, 319, 239}}));
}

// Runs without the fixture, so no driver is chosen first. A zero width must give null and a reason
// in `error`.
TEST(DisplayWindow, RefusesAScreenWithoutPixels) {
    std::string error;
    EXPECT_EQ(open_display_window(0, 320, 96, error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace device
