// The device's screen and input, played by helper programs that draw windows: what they paint
// shows at their place in z-order, the stylus reaches the window under it in client coordinates,
// keys reach the focus, and a rotation swaps the screen and is announced.
#include "tests/device/device_fixture.h"
#include "tests/device/painter.h"
#include "tests/device/screen_picture.h"

#include "platform/kernel.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

namespace device_test {
namespace {

// The colour a screenshot shows where no window covers the desktop.
constexpr std::uint32_t kDesktop = 0x4A6A8C;

using ScreenDevice = DeviceTest;

TEST_F(ScreenDevice, PaintedWindowsShowAtTheirPlaceAndTheTopOneHidesTheOther) {
    // Position, size and colour: the window covers x 20 to 119 and y 30 to 109. The checks take
    // its first and last pixel, then the pixels just left of it, right of it and below it.
    Painter red({"20", "30", "100", "80", "FF0000"});
    Picture one = screenshot();
    ASSERT_EQ(one.width, 240);
    ASSERT_EQ(one.height, 320);
    EXPECT_EQ(one.at(20, 30), 0xFF0000u);
    EXPECT_EQ(one.at(119, 109), 0xFF0000u);
    EXPECT_EQ(one.at(19, 30), kDesktop);
    EXPECT_EQ(one.at(120, 109), kDesktop);
    EXPECT_EQ(one.at(20, 110), kDesktop);

    // This window covers x 60 to 159 and y 50 to 129, and its yellow child fills the lower half
    // from y = 50 + 40 = 90. So (119, 89) is in the last row above the child, and (159, 129) is
    // the child's last pixel.
    Painter blue({"60", "50", "100", "80", "0000FF", "child"});
    Picture two = screenshot();
    EXPECT_EQ(two.at(25, 35), 0xFF0000u) << "the part of the lower window left uncovered";
    EXPECT_EQ(two.at(60, 50), 0x0000FFu) << "the upper window covers the overlap";
    EXPECT_EQ(two.at(119, 89), 0x0000FFu);
    EXPECT_EQ(two.at(60, 90), 0xFFFF00u) << "the child paints into its window at its offset";
    EXPECT_EQ(two.at(159, 129), 0xFFFF00u);

    blue.tell("colour 00FF00");
    // The helper answers after it has taken the new colour; reading the answer first keeps the
    // screenshot from being taken too early.
    EXPECT_EQ(blue.line(), "recoloured");
    EXPECT_EQ(screenshot().at(100, 60), 0x00FF00u) << "a repaint reaches the screen";

    blue.tell("quit");
    // The process has ended before the screenshot is taken, and the red window is not told to do
    // anything: its part must show again by itself.
    EXPECT_EQ(blue.wait(), 0);
    EXPECT_EQ(screenshot().at(100, 60), 0xFF0000u) << "a window that went uncovers the one below";
}

TEST_F(ScreenDevice, TapGoesToTheWindowUnderThePointInClientCoordinatesAndBringsItForward) {
    // The two windows share x 80 to 119 and y 60 to 139. (100, 80) lies in that part, so its
    // colour tells which of them is in front; at first it is the one started last.
    Painter below({"0", "40", "120", "100", "FF0000"});
    Painter above({"80", "60", "120", "100", "0000FF"});
    ASSERT_EQ(screenshot().at(100, 80), 0x0000FFu);

    ASSERT_EQ(devicectl({"tap", "10", "50"}).exit_code, 0);
    // Only the lower window covers (10, 50), and its top is at 40, so the point becomes (10, 10).
    // A tap is three messages: a move to the point, the press and the release.
    EXPECT_EQ(below.line(), "main pen move 10 10") << "the stylus lands";
    EXPECT_EQ(below.line(), "main pen down 10 10");
    EXPECT_EQ(below.line(), "main pen up 10 10");
    EXPECT_EQ(screenshot().at(100, 80), 0xFF0000u) << "the tapped window came to the front";

    ASSERT_EQ(devicectl({"press", "150", "150"}).exit_code, 0);
    ASSERT_EQ(devicectl({"move", "160", "155"}).exit_code, 0);
    ASSERT_EQ(devicectl({"release", "170", "158"}).exit_code, 0);
    // The upper window starts at (80, 60), so (150, 150) becomes (70, 90), (160, 155) becomes (80,
    // 95) and (170, 158) becomes (90, 98). The release brings its new point itself, without a move
    // before it.
    EXPECT_EQ(above.line(), "main pen move 70 90");
    EXPECT_EQ(above.line(), "main pen down 70 90");
    EXPECT_EQ(above.line(), "main pen move 80 95");
    EXPECT_EQ(above.line(), "main pen up 90 98");

    // A window holding the capture takes the stylus wherever it goes.
    below.tell("capture");
    EXPECT_EQ(below.line(), "captured");
    // (230, 300) lies outside both windows. Client coordinates still count from the capturing
    // window's corner: 300 - 40 = 260.
    ASSERT_EQ(devicectl({"tap", "230", "300"}).exit_code, 0);
    EXPECT_EQ(below.line(), "main pen move 230 260");
    EXPECT_EQ(below.line(), "main pen down 230 260");
}

TEST_F(ScreenDevice, KeysAndTypedTextReachTheFocusedWindow) {
    Painter window({"0", "26", "240", "200", "FFFFFF", "child"});
    // The tap gives the focus to the child, which the keys below rely on. The child begins halfway
    // down the window, so y is 200 - 26 - 100 = 74.
    ASSERT_EQ(devicectl({"tap", "10", "200"}).exit_code, 0);
    EXPECT_EQ(window.line(), "child pen move 10 74");
    EXPECT_EQ(window.line(), "child pen down 10 74");
    EXPECT_EQ(window.line(), "child pen up 10 74");

    ASSERT_EQ(devicectl({"key", "a"}).exit_code, 0);
    // A key gives its virtual key code going down and up, with the character it makes in between:
    // 0x41 is the A key and 0x61 the letter "a".
    EXPECT_EQ(window.line(), "child key down 0x41");
    EXPECT_EQ(window.line(), "child char 0x61");
    EXPECT_EQ(window.line(), "child key up 0x41");
    ASSERT_EQ(devicectl({"key", "talk", "down"}).exit_code, 0);
    EXPECT_EQ(window.line(), "child key down 0x72");
    // Typed text arrives as characters alone, without key messages. The "é" is two bytes on the
    // command line but must arrive as the one character 0xE9.
    ASSERT_EQ(devicectl({"type", "é!"}).exit_code, 0);
    EXPECT_EQ(window.line(), "child char 0xE9");
    EXPECT_EQ(window.line(), "child char 0x21");
    // A whole text as one input-method composition, which the default never turns into
    // characters: the next line is the next character typed.
    ASSERT_EQ(devicectl({"type", "--composition", "hello", "world"}).exit_code, 0);
    EXPECT_EQ(window.line(), "child composition hello world");
    ASSERT_EQ(devicectl({"type", "x"}).exit_code, 0);
    EXPECT_EQ(window.line(), "child char 0x78");
}

// The process id of the foreground window in `devicectl windows`, or empty.
std::string foreground_pid() {
    std::string listing = devicectl({"windows"}).out;
    std::size_t at = 0;
    // Each round starts behind a line break, so the heading is skipped. After the final break the
    // line is empty and matches nothing, and the next search ends the loop.
    while ((at = listing.find('\n', at)) != std::string::npos) {
        const std::size_t start = ++at;
        const std::string line = listing.substr(start, listing.find('\n', start) - start);
        std::istringstream words(line);
        std::string hwnd, pid, visible, foreground;
        words >> hwnd >> pid >> visible >> foreground;
        if (foreground == "yes")
            return pid;
    }
    return "";
}

TEST_F(ScreenDevice, TopmostWindowsStayAboveWindowsBroughtForwardLater) {
    // The windows overlap at (100, 80), while (150, 120) belongs to the later one alone.
    Painter topmost({"0", "40", "120", "100", "FF0000", "topmost"});
    Painter later({"60", "60", "120", "100", "0000FF"});
    Picture picture = screenshot();
    EXPECT_EQ(picture.at(100, 80), 0xFF0000u) << "the later window goes under the topmost one";
    EXPECT_EQ(picture.at(150, 120), 0x0000FFu);
    ASSERT_EQ(devicectl({"tap", "10", "50"}).exit_code, 0);
    // Reading the move shows that the tap reached this window; its press and release are left
    // unread.
    EXPECT_EQ(topmost.line(), "main pen move 10 10");
    EXPECT_EQ(foreground_pid(), std::to_string(topmost.pid()));
    ASSERT_EQ(devicectl({"tap", "150", "150"}).exit_code, 0);
    EXPECT_EQ(later.line(), "main pen move 90 90");
    // Being in the foreground and being in front are separate: the later window now has the
    // foreground, yet the overlap keeps the topmost window's red.
    EXPECT_EQ(screenshot().at(100, 80), 0xFF0000u) << "a tap brings it forward, not over";
    EXPECT_EQ(foreground_pid(), std::to_string(later.pid()));
}

TEST_F(ScreenDevice, NonActivatingWindowGetsThePenButNeitherTheForegroundNorTheFront) {
    // Started first, so the normal window covers it up to x = 199 and y = 239. The strip from x =
    // 200 to 219 stays free, and the tap at (210, 210) lands there, at 210 - 100 = 110 in client
    // coordinates.
    Painter quiet({"100", "100", "120", "120", "0000FF", "noactivate"});
    Painter normal({"0", "40", "200", "200", "00FF00"});
    ASSERT_EQ(foreground_pid(), std::to_string(normal.pid()));
    ASSERT_EQ(screenshot().at(150, 150), 0x00FF00u);
    ASSERT_EQ(devicectl({"tap", "210", "210"}).exit_code, 0);
    EXPECT_EQ(quiet.line(), "main pen move 110 110");
    EXPECT_EQ(quiet.line(), "main pen down 110 110");
    EXPECT_EQ(quiet.line(), "main pen up 110 110");
    EXPECT_EQ(foreground_pid(), std::to_string(normal.pid()));
    EXPECT_EQ(screenshot().at(150, 150), 0x00FF00u) << "the press did not bring it forward";
}

TEST_F(ScreenDevice, RotationSwapsTheScreenAndIsAnnounced) {
    Painter window({"0", "0", "100", "100", "00FF00"});
    // Without an angle the screen turns on by a quarter, here from 0 to 90.
    Finished turned = devicectl({"rotate"});
    ASSERT_EQ(turned.exit_code, 0) << turned.err;
    EXPECT_EQ(turned.out, "rotation: 90\nscreen: 320x240\n");
    // The program hears of the turn with the new size already in force.
    EXPECT_EQ(window.line(), "setting 0x3002 320x240");
    Picture picture = screenshot();
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 240);
    EXPECT_EQ(picture.at(50, 50), 0x00FF00u);
    EXPECT_NE(devicectl({"status"}).out.find("rotation: 90"), std::string::npos);

    EXPECT_EQ(devicectl({"rotate", "0"}).out, "rotation: 0\nscreen: 240x320\n");
    EXPECT_EQ(window.line(), "setting 0x3002 240x320");
}

TEST_F(ScreenDevice, SyncGivesUpOnAProgramThatStopsTakingMessagesAndNamesIt) {
    Painter window({"0", "0", "50", "50", "FFFFFF"});
    // A sync that succeeds first shows that the later failure comes from the hang alone.
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
    window.tell("hang");
    EXPECT_EQ(window.line(), "hanging");
    ASSERT_EQ(devicectl({"tap", "10", "10"}).exit_code, 0);
    // The tap has left a message that the program does not take, so the sync must run into its
    // limit of 1. The error names the process id in brackets.
    Finished sync = devicectl({"sync", "1"});
    EXPECT_EQ(sync.exit_code, 1);
    EXPECT_NE(sync.err.find("(" + std::to_string(window.pid()) + ")"), std::string::npos)
        << sync.err;
}

TEST_F(ScreenDevice, SyncAsksAProgramFromItsHelloOnAndItAnswers) {
    // A program starting while a sync runs: it is asked as soon as the device knows it.
    SteeredProcess starting(TALKMESH_TEST_SCREEN_HELPER_BIN,
                            {"0", "0", "50", "50", "FFFFFF", "pause-at-join"});
    // The helper stops here until it is told "go", so the sync below runs while the program has
    // joined the device but has not yet reported its window ready.
    ASSERT_EQ(starting.line(), "joined");
    const Finished sync = devicectl({"sync", "5"});
    EXPECT_EQ(sync.exit_code, 0) << sync.err;
    starting.tell("go");
    EXPECT_EQ(starting.line(), "ready");
    EXPECT_EQ(devicectl({"sync", "5"}).exit_code, 0);
}

TEST_F(ScreenDevice, SyncCountsAWindowThreadWaitingOnAnEventAsIdle) {
    Painter window({"0", "0", "50", "50", "FFFFFF"});
    window.tell("wait Go");
    EXPECT_EQ(window.line(), "waiting");
    const Finished sync = devicectl({"sync", "30"});
    EXPECT_EQ(sync.exit_code, 0) << sync.err;
    // Both processes use the same name and so get the same event, whichever creates it first. It
    // is a manual-reset event that starts unset, and once set it stays so, so the wake-up cannot
    // be missed.
    Handle go(CreateEventW(nullptr, TRUE, FALSE, u"Go"));
    ASSERT_TRUE(go);
    ASSERT_TRUE(SetEvent(go.get()));
    EXPECT_EQ(window.line(), "waited");
}

// A figure of /proc/PID/status ("VmRSS:", "VmHWM:"), in kB.
long status_kb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + field.size());
    return -1;
}

TEST_F(ScreenDevice, AFloodOfInjectedMovesCostsABusyProgramFewMovesAndKeepsItsOrder) {
    Painter window({"0", "0", "100", "100", "FFFFFF"});
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
    // The program is busy while the flood comes.
    window.tell("wait Go");
    ASSERT_EQ(window.line(), "waiting");
    // VmRSS is the memory in use now, while VmHWM, read after the flood, is the highest it has
    // been, so the peak counts even if the memory was given back.
    const long before = status_kb(window.pid(), "VmRSS:");
    const int count = 50000;
    Child flood({helper_program(), "mouse-flood", "20", "30", std::to_string(count)});
    // The whole flood has been sent before the event is set, so the program was busy throughout.
    ASSERT_EQ(flood.read_line(), "flooded");
    flood.wait();

    Handle go(CreateEventW(nullptr, TRUE, FALSE, u"Go"));
    ASSERT_TRUE(SetEvent(go.get()));
    ASSERT_EQ(window.line(), "waited");
    std::vector<std::string> pen;
    // The release is the last event of the flood and ends the loop; an empty line ends it too,
    // when nothing more comes from the helper.
    for (std::string l = window.line(); !l.empty(); l = window.line()) {
        pen.push_back(l);
        if (l.find("pen up") != std::string::npos)
            break;
    }
    const long peak = status_kb(window.pid(), "VmHWM:");
    RecordProperty("resident_kb_before", std::to_string(before));
    RecordProperty("resident_kb_peak", std::to_string(peak));
    std::cout << "the busy program's resident memory: " << before << " kB before a flood of "
              << count << " moves, at most " << peak << " kB with it\n";
    ASSERT_FALSE(pen.empty());
    EXPECT_EQ(pen.back(), "main pen up 22 30");
    std::size_t moves = 0, downs = 0;
    for (const std::string& l : pen) {
        moves += l.find("pen move") != std::string::npos;
        downs += l.find("pen down") != std::string::npos;
    }
    EXPECT_EQ(downs, 1u);
    // Moves that wait together are one; the flood still arriving while the program works
    // through it gives a few more.
    EXPECT_LT(moves, std::size_t(count / 50)) << "moves waiting together are one move";
    ASSERT_GE(pen.size(), 2u);
    // The last move must be at the point of the release and stand before it: joining moves may
    // drop older points, but neither the newest one nor the order.
    EXPECT_EQ(pen[pen.size() - 2], "main pen move 22 30") << "the newest point is kept";
}

TEST_F(ScreenDevice, ABusyProgramHasAtMostABoundedQueueOfInputAndAnswersAfterIt) {
    Painter window({"0", "0", "100", "100", "FFFFFF"});
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
    window.tell("wait Go");
    ASSERT_EQ(window.line(), "waiting");
    // Each press brings a move, the press and the release: 15,000 events for the program.
    Child flood({helper_program(), "mouse-presses", "20", "30", "5000"});
    ASSERT_EQ(flood.read_line(), "flooded");
    flood.wait();
    Handle go(CreateEventW(nullptr, TRUE, FALSE, u"Go"));
    ASSERT_TRUE(SetEvent(go.get()));
    ASSERT_EQ(window.line(), "waited");
    // What the program reports is read meanwhile, so its output never holds it up.
    std::size_t pen = 0;
    bool keyed = false;
    // The thread alone writes pen and keyed while it runs, and this thread reads them only after
    // the join, so they need no lock. It ends at the key sent below, or at an empty line.
    std::thread reader([&] {
        for (std::string l = window.line(); !l.empty(); l = window.line()) {
            pen += l.find(" pen ") != std::string::npos;
            if (l.find(" key down ") != std::string::npos) {
                keyed = true;
                return;
            }
        }
    });
    // Once it has worked through what it kept, it takes input again.
    const Finished sync = devicectl({"sync", "300"});
    const Finished key = devicectl({"key", "a"});
    // The join comes before the ASSERTs: one of them returning early with the thread still
    // joinable would end the whole test program.
    reader.join();
    ASSERT_EQ(sync.exit_code, 0) << sync.err;
    ASSERT_EQ(key.exit_code, 0);
    EXPECT_TRUE(keyed) << "the key after the flood arrives";
    // Of the 15,000 events sent, no more than 4,096 may have been kept; the check below makes sure
    // that some were.
    EXPECT_LE(pen, 4096u) << "what the program had waiting is bounded";
    EXPECT_GT(pen, 0u);
}

TEST_F(ScreenDevice, WrongInputIsRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    // Exit code 2 is for a command line that is wrong in itself, such as x = 240 on a screen whose
    // last column is 239. Code 1 is for a proper command that cannot be carried out now: a move or
    // release with no stylus down, or a file that cannot be written.
    const Case cases[] = {
        {{"tap", "240", "10"}, 2},
        {{"tap", "-1", "10"}, 2},
        {{"tap", "x", "1"}, 2},
        {{"tap", "1"}, 2},
        {{"move", "1", "1"}, 1},
        {{"release", "1", "1"}, 1},
        {{"key", "nosuchkey"}, 2},
        {{"key", "a", "sideways"}, 2},
        {{"type"}, 2},
        {{"rotate", "45"}, 2},
        {{"screenshot"}, 2},
        {{"sync", "0"}, 2},
        {{"sip", "sideways"}, 2},
        {{"screenshot", "/nonexistent-folder/x.png"}, 1},
    };
    for (const Case& c : cases) {
        Finished f = devicectl(c.args);
        EXPECT_EQ(f.exit_code, c.code) << c.args[0];
        EXPECT_FALSE(f.err.empty()) << c.args[0];
    }
    // The press holds the stylus down over several commands. The refused tap must leave it so,
    // because the release after it still succeeds.
    ASSERT_EQ(devicectl({"press", "5", "5"}).exit_code, 0);
    EXPECT_EQ(devicectl({"tap", "5", "5"}).exit_code, 1) << "the stylus is already down";
    EXPECT_EQ(devicectl({"release", "5", "5"}).exit_code, 0);
}

} // namespace
} // namespace device_test
