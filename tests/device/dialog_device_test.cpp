// Message boxes and dialogs on the device with its shell: the box's caption in the title strip,
// its buttons answered through devicectl's taps and keys at their documented places, and the
// committed pictures of a finished box and dialog.
#include "device/server/png_file.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_device_fixture.h"
#include "tests/device/steered_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace device_test {
namespace {

class BoxProgram : public SteeredProcess {
public:
    explicit BoxProgram(const std::vector<std::string>& args)
        : SteeredProcess(TALKMESH_TEST_BOX_HELPER_BIN, args) {
        EXPECT_EQ(line(), "ready");
    }
};

// The window in front once it is of `class_name`; nothing when that does not happen.
std::optional<Listed> wait_for_front(const std::string& class_name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const Listed& w : windows())
            if (w.foreground && w.class_name == class_name)
                return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

using BoxDevice = ShellDeviceTest;

TEST_F(BoxDevice, BoxShowsItsCaptionInFrontAndAnswersTapsAndKeysAtItsPlaces) {
    start("PocketPC", "240x320");
    {
        BoxProgram program({"box", "yesno"});
        const std::optional<Listed> box = wait_for_front("MessageBox");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->title, "Stepcaster 1.6");
        expect_like_reference(screenshot(), "box_yesno_240x320.png", 150);
        // Work area 26..294: buttons 64 x 24 centred 8 apart, 8 above its bottom.
        ASSERT_EQ(devicectl({"tap", "156", "274"}).exit_code, 0);
        EXPECT_EQ(program.line(), "answer 7");
    }
    struct Case {
        const char* type;
        std::vector<std::string> command;
        const char* answer;
    };
    const Case cases[] = {
        {"yesno", {"tap", "84", "274"}, "answer 6"},
        {"yesno", {"key", "back"}, "answer 7"},
        {"okcancel", {"key", "enter"}, "answer 1"},
        {"okcancel", {"tap", "215", "13"}, "answer 1"}, // the title strip's OK
        {"ok", {"key", "back"}, "answer 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.command[0] + " " + c.command[1]);
        BoxProgram program({"box", c.type});
        ASSERT_TRUE(wait_for_front("MessageBox"));
        ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
        ASSERT_EQ(devicectl(c.command).exit_code, 0);
        EXPECT_EQ(program.line(), c.answer);
    }
}

TEST_F(BoxDevice, DialogFillsTheWorkAreaWithDoneInTheTitleStrip) {
    start("PocketPC", "240x320");
    {
        BoxProgram program({"dialog"});
        const std::optional<Listed> dialog = wait_for_front("Dialog");
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->title, "Stepcaster 1.6");
        expect_like_reference(screenshot(), "dialog_240x320.png", 150);
        ASSERT_EQ(devicectl({"tap", "215", "13"}).exit_code, 0);
        EXPECT_EQ(program.line(), "dialog 1") << "Done";
    }
    BoxProgram program({"dialog"});
    ASSERT_TRUE(wait_for_front("Dialog"));
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
    // Cancel at 160, 70 in dialog units: pixels at 96 dpi from the work area's top.
    ASSERT_EQ(devicectl({"tap", "190", "106"}).exit_code, 0);
    EXPECT_EQ(program.line(), "dialog 0") << "Cancel";
}

// The same box on a landscape Pocket PC and a small Smartphone, its Yes where the layout says.
TEST_F(BoxDevice, BoxKeepsItsLayoutOnOtherScreens) {
    struct Case {
        const char* platform;
        const char* screen;
        int bottom; // of the work area
        int width;
    };
    const Case cases[] = {{"PocketPC", "320x240", 214, 320}, {"Smartphone", "176x220", 200, 176}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        start(c.platform, c.screen);
        BoxProgram program({"box", "yesno"});
        ASSERT_TRUE(wait_for_front("MessageBox"));
        const Picture shot = screenshot();
        if (const char* keep = std::getenv("TALKMESH_KEEP_SCREENSHOTS")) {
            std::string error;
            device::write_png(std::string(keep) + "/box_" + c.screen + ".png", shot.pixels,
                              shot.width, shot.height, error);
        }
        const int yes_x = (c.width - 136) / 2 + 32;
        ASSERT_EQ(
            devicectl({"tap", std::to_string(yes_x), std::to_string(c.bottom - 20)}).exit_code, 0);
        EXPECT_EQ(program.line(), "answer 6");
    }
}

// The file dialog over My Documents: a file chosen by taps on a Pocket PC (an existing one only
// after the box asked), by keys alone on a Smartphone, on the committed pictures; and its layout on
// the other screens, cancelled with Back.
TEST_F(BoxDevice, FileDialogChoosesByTapsAndByKeysAlone) {
    struct Step {
        std::vector<std::string> command;
        const char* wait_for = nullptr; // the window in front first
    };
    struct Case {
        const char* platform;
        const char* screen;
        const char* kind;
        const char* reference; // empty: none
        std::vector<Step> steps;
        const char* answer;
    };
    const Case cases[] = {
        // Rows of 18 pixels from 88: Old, monday.vcb; the box's Yes at 84, 274.
        {"PocketPC",
         "240x320",
         "save",
         "file_save_240x320.png",
         {{{"tap", "60", "114"}}, {{"tap", "60", "114"}}, {{"tap", "84", "274"}, "MessageBox"}},
         "file \\My Documents\\monday.vcb"},
        {"PocketPC",
         "240x320",
         "save",
         "",
         {{{"type", "tuesday"}}, {{"key", "enter"}}},
         "file \\My Documents\\tuesday.vcb"},
        {"Smartphone",
         "176x220",
         "open",
         "file_open_smartphone.png",
         {{{"key", "down"}},
          {{"key", "enter"}},
          {{"key", "down"}},
          {{"key", "down"}},
          {{"key", "soft1"}}},
         "file \\My Documents\\Old\\friday.vcb"},
        {"PocketPC", "480x640", "open", "", {{{"key", "back"}}}, "file cancel"},
        {"PocketPC", "320x240", "open", "", {{{"key", "back"}}}, "file cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.screen + " " + c.kind);
        start(c.platform, c.screen);
        for (const char* file : {"/My Documents/monday.vcb", "/My Documents/notes.txt",
                                 "/My Documents/Old/friday.vcb"}) {
            const std::filesystem::path path = root_.host_path(file);
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "x";
        }
        BoxProgram program({c.kind});
        ASSERT_TRUE(wait_for_front("FileDialog"));
        const Picture shot = screenshot();
        if (*c.reference)
            expect_like_reference(shot, c.reference, 150);
        if (const char* keep = std::getenv("TALKMESH_KEEP_SCREENSHOTS")) {
            std::string error;
            device::write_png(std::string(keep) + "/file_" + c.kind + "_" + c.screen + ".png",
                              shot.pixels, shot.width, shot.height, error);
        }
        for (const Step& step : c.steps) {
            if (step.wait_for)
                ASSERT_TRUE(wait_for_front(step.wait_for));
            ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
            ASSERT_EQ(devicectl(step.command).exit_code, 0);
        }
        EXPECT_EQ(program.line(), c.answer);
    }
}

} // namespace
} // namespace device_test
