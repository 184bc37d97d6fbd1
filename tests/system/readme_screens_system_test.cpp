// The README's pictures of Talkmesh as a person uses it, at 240x320 and 480x640: the main page,
// the settings page, training on the commands page, recognition asking for a confirmation, the
// macro recorder's name dialog and the Today item. One walk makes them: run by the
// readme_screenshots target (TALKMESH_UPDATE_REFERENCES=1) it writes them into docs/screens; run as
// a test it compares a fresh walk with the committed ones. Parts that differ from run to run (a
// progress bar, a score) are left out of the comparison.
#include "tests/device/device_harness.h"
#include "tests/device/screen_picture.h"
#include "tests/device/started_programs.h"
#include "tests/system/prepared_root.h"
#include "tests/system/system_fixture.h"

#include "device/server/png_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace system_test {
namespace {

using namespace device_test;

// Text edges may round differently with another build of the font: per 240x320 screen.
constexpr int kTolerance = 60;

struct Area {
    int x, y, width, height;
};

// Places on a 240x320 Pocket PC with the shell; the 480x640 screen doubles them.
constexpr int kTitleOkX = 215, kTitleOkY = 12;
constexpr int kCommandsX = 60, kSettingsX = 180, kPageButtonsY = 265;
constexpr int kConfirmBoxX = 20, kConfirmBoxY = 205;
constexpr int kTypeLeftX = 20, kTypeY = 44, kRowX = 100, kStopListeningY = 139, kNewMacroY = 73;
constexpr int kRecordX = 118, kRecordY = 256;
constexpr int kWrongX = 178, kAnswerY = 264;
constexpr Area kTrainingProgress{4, 272, 232, 18};
constexpr Area kAccuracy{120, 182, 116, 24};

class ReadmeScreensSystem : public SystemScenario {
protected:
    // The walk on a screen of `width` x `height`.
    void walk(int width, int height) {
        scale_ = width / 240;
        size_ = std::to_string(width) + "x" + std::to_string(height);
        start_device({"--screen", size_}, true);
        open_from_start_menu();
        picture("main_page", {}, [] { return false; });

        // Settings: confirm commands from now on.
        tap(kSettingsX, kPageButtonsY);
        act({"sync"});
        tap(kConfirmBoxX, kConfirmBoxY);
        picture("settings", {}, [] { return false; });
        act({"key", "soft1"});

        // A command recognised asks for a confirmation; "Wrong" drops it.
        open_page_by_magic_word();
        say(kCalendar);
        ASSERT_TRUE(next_line("RecognizingPanel: recognised Calendar "));
        ASSERT_TRUE(next_line("RecognizingPanel: waiting for a confirmation\n"));
        picture("confirming", {kAccuracy},
                [&] { return log_has_after_mark("RecognizingPanel::finish"); });
        tap(kWrongX, kAnswerY);
        ASSERT_TRUE(next_line("RecognizingPanel::finish execute=no\n"));
        expect_listening_again();

        // Training "Stop listening" of the magic words.
        act({"sync"});
        tap(kCommandsX, kPageButtonsY);
        act({"sync"});
        tap(kRowX, kStopListeningY);
        act({"sync"});
        tap(kRecordX, kRecordY);
        ASSERT_NO_FATAL_FAILURE(wait_until_page_records("training does not record"));
        say("stop listening");
        picture("training", {kTrainingProgress}, [] { return !recording(); });
        ASSERT_TRUE(wait_for([] { return !recording(); }));

        // A new macro: the recorder records taps on the Tap pad until the stop square.
        const Finished recorder =
            run({TALKMESH_TEST_INSTALLER_BIN,
                 "\"\\Program Files\\Zarni\\Talkmesh\\ZarniStepcaster_pocket.CAB\" /noui"});
        ASSERT_EQ(recorder.exit_code, 0) << recorder.err;
        act({"sync"});
        tap(kTypeLeftX, kTypeY);
        act({"sync"});
        tap(kRowX, kNewMacroY);
        ASSERT_TRUE(wait_for([] { return in_front("MessageBox"); }));
        act({"key", "enter"});
        ASSERT_TRUE(wait_for([] {
            return devicectl({"touch", "status"}).out.find("hook: Stepcaster") == 0;
        }));
        act({"run", "\\Windows\\tappad.exe"});
        ASSERT_TRUE(wait_for([] { return titled_in_front("Tap pad"); }));
        for (const auto& [x, y] : {std::pair{60, 110}, std::pair{170, 140}, std::pair{90, 240}})
            tap(x, y);
        // Talkmesh waits for the recorder meanwhile, so the device never counts as idle.
        unsynced_ = true;
        act({"tap", std::to_string((width - 10) / 2 + 4), std::to_string((height - 10) / 2 + 4)});
        ASSERT_TRUE(wait_for([] { return in_front("Dialog"); }));
        const Picture untyped = shot();
        act({"type", "Tap pad walk"});
        ASSERT_TRUE(wait_for([&] { return differing(shot(), untyped) > 0; }));
        picture("macro_name", {}, [] { return false; });
        act({"key", "enter"});
        unsynced_ = false;
        ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));

        // The Today screen, with Talkmesh listening behind it and the Tap pad closed.
        for (const Started& s : started())
            if (s.program == "\\Windows\\tappad.exe")
                end_started(s);
        act({"key", "soft1"});
        act({"sync"});
        tap(kTitleOkX, kTitleOkY);
        ASSERT_TRUE(wait_for([] { return in_front("DesktopExplorerWindow"); }));
        picture("today", {}, [] { return false; });
    }

private:
    void tap(int x, int y) { act({"tap", std::to_string(x * scale_), std::to_string(y * scale_)}); }

    std::string path(const std::string& name) const {
        return std::string(TALKMESH_README_SCREENS) + "/" + name + "_" + size_ + ".png";
    }

    Picture without(Picture shot, const std::vector<Area>& varying) const {
        for (const Area& a : varying)
            blank(shot, a.x * scale_, a.y * scale_, a.width * scale_, a.height * scale_);
        return shot;
    }

    // The screen; when the device cannot be synced, once it has stayed the same for a while.
    Picture shot() const {
        if (!unsynced_)
            return screenshot();
        const std::string path = root_.path() + "/unsynced.png";
        Picture last, now;
        wait_for([&] {
            last = std::move(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            act({"screenshot", path});
            now = read_picture(path);
            return !now.pixels.empty() && differing(now, last) == 0;
        });
        return now;
    }

    // Writes the screen as the picture `name`, or compares it with the committed one: while the
    // state lasts (until `ended`) the closest of the screens taken counts.
    void picture(const std::string& name, const std::vector<Area>& varying,
                 const std::function<bool()>& ended) {
        SCOPED_TRACE(name);
        if (std::getenv("TALKMESH_UPDATE_REFERENCES")) {
            // Taken once the page has settled in its state.
            if (!varying.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
            const Picture taken = shot();
            std::string error;
            EXPECT_TRUE(
                device::write_png(path(name), taken.pixels, taken.width, taken.height, error))
                << error;
            return;
        }
        const Picture expected = without(read_picture(path(name)), varying);
        ASSERT_FALSE(expected.pixels.empty()) << path(name) << " is missing";
        const int tolerance = kTolerance * scale_ * scale_;
        int best = differing(without(shot(), varying), expected);
        wait_for(
            [&] {
                best = std::min(best, differing(without(shot(), varying), expected));
                return best <= tolerance || ended();
            },
            10);
        EXPECT_LE(best, tolerance) << path(name);
    }

    bool unsynced_ = false;
    int scale_ = 1;
    std::string size_;
};

TEST_F(ReadmeScreensSystem, TheReadmePicturesAt240x320AreTheWalksScreens) {
    walk(240, 320);
}

TEST_F(ReadmeScreensSystem, TheReadmePicturesAt480x640AreTheWalksScreens) {
    walk(480, 640);
}

} // namespace
} // namespace system_test
