// Spoken commands on the installed program: the magic word, then a command, with and without a
// confirmation by voice or button; a word never trained runs nothing. Words come from the speech
// synthesiser through the device's scripted microphone; progress is read from the program's log,
// the published state and the device's record of started programs.
#include "tests/device/screen_picture.h"
#include "tests/device/started_programs.h"
#include "tests/system/prepared_root.h"
#include "tests/system/system_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace system_test {
namespace {

using namespace device_test;

// Text edges may round differently with another build of the font.
constexpr int kTolerance = 60;

// Where the default skin puts things on a 240x320 Pocket PC without the shell's strip.
struct Area {
    int x, y, width, height;
};
constexpr Area kProgressBar{14, 112, 212, 9};
constexpr Area kAccuracy{120, 182, 116, 24};
constexpr int kCorrectX = 62, kWrongX = 178, kButtonsY = 264;

class SpokenCommandSystem : public SystemScenario {
protected:
    void start(bool wait_confirmation) {
        start_device({}, false);
        set_setting(u"WaitConfirmation", wait_confirmation ? 1 : 0);
        start_program();
    }

    // The screen while the page is in a state, until `ended`: the picture that comes closest to
    // the committed one, with the parts that vary blanked.
    Picture screen_in_state(const std::string& reference, const std::vector<Area>& varying,
                            const std::function<bool()>& ended) {
        const auto taken = [&] {
            Picture shot = screenshot();
            for (const Area& a : varying)
                blank(shot, a.x, a.y, a.width, a.height);
            return shot;
        };
        // A renewed picture is taken once the page has settled in the state.
        if (std::getenv("TALKMESH_UPDATE_REFERENCES")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            return taken();
        }
        const Picture expected =
            read_picture(std::string(TALKMESH_TEST_REFERENCES) + "/" + reference);
        Picture best = taken();
        while (differing(best, expected) > kTolerance && !ended()) {
            Picture shot = taken();
            if (differing(shot, expected) < differing(best, expected))
                best = std::move(shot);
        }
        return best;
    }
};

TEST_F(SpokenCommandSystem, SpokenCommandsRunAfterTheMagicWordOrAHandedOverRecognize) {
    start(false);

    // A word that was never trained.
    open_page_by_magic_word();
    const Picture listening = screen_in_state("recognizing_listening_240x320.png", {kProgressBar},
                                              [&] { return !recording(); });
    expect_like_reference(listening, "recognizing_listening_240x320.png", kTolerance);
    say("banana");
    ASSERT_EQ(next_of({"RecognizingPanel: not recognised", "RecognizingPanel: recognised"}),
              "RecognizingPanel: not recognised");
    const Picture not_recognised = screen_in_state(
        "recognizing_240x320.png", {}, [&] { return log_has_after_mark("finish execute"); });
    expect_like_reference(not_recognised, "recognizing_240x320.png", kTolerance);
    ASSERT_TRUE(next_line("RecognizingPanel::finish execute=no\n"));
    expect_listening_again();
    EXPECT_TRUE(started().empty());

    // A trained command runs at once, after its own recording has played.
    open_page_by_magic_word();
    say(kMemorySettings);
    ASSERT_TRUE(next_line("RecognizingPanel: recognised Memory settings "));
    ASSERT_TRUE(next_line("RecognizingPanel::finish execute=yes\n"));
    expect_started(0, "\\Windows\\ctlpnl.exe", "cplmain.cpl,4,0");
    expect_listening_again();

    // A second start hands "recognize" over and ends; the running program recognises.
    const Finished second = run({program(), "recognize"});
    EXPECT_EQ(second.exit_code, 0) << second.err;
    ASSERT_TRUE(next_line("process_command_string recognize\n"));
    ASSERT_NO_FATAL_FAILURE(wait_until_page_records("the page"));
    say(kCalendar);
    ASSERT_TRUE(next_line("RecognizingPanel: recognised Calendar "));
    ASSERT_TRUE(next_line("RecognizingPanel::finish execute=yes\n"));
    expect_started(1, "\\Windows\\ctlpnl.exe", "calendar");
}

TEST_F(SpokenCommandSystem, AWaitedConfirmationComesByVoiceOrButtonAndSilenceRunsNothing) {
    start(true);

    struct Round {
        const char* answer; // a word, a button, or nothing
        bool runs;
    };
    const Round rounds[] = {
        {"correct", true}, {"wrong", false}, {"btnCorrect", true}, {"btnWrong", false}, {"", false},
    };
    std::size_t runs = 0;
    bool first = true;
    for (const Round& round : rounds) {
        SCOPED_TRACE(std::string("answer: ") + round.answer);
        open_page_by_magic_word();
        say(kCalendar);
        ASSERT_TRUE(next_line("RecognizingPanel: recognised Calendar "));
        ASSERT_TRUE(next_line("RecognizingPanel: waiting for a confirmation\n"));
        if (first) {
            const Picture confirming =
                screen_in_state("recognizing_confirming_240x320.png", {kAccuracy},
                                [&] { return log_has_after_mark("finish execute"); });
            expect_like_reference(confirming, "recognizing_confirming_240x320.png", kTolerance);
            first = false;
        }
        const std::string answer = round.answer;
        if (answer == "btnCorrect" || answer == "btnWrong") {
            const int x = answer == "btnCorrect" ? kCorrectX : kWrongX;
            ASSERT_EQ(devicectl({"tap", std::to_string(x), std::to_string(kButtonsY)}).exit_code,
                      0);
        } else if (!answer.empty()) {
            say(answer);
            // Heard, not ended by the time-out.
            EXPECT_EQ(
                next_of({"RecognizingPanel: heard correct\n", "RecognizingPanel: heard wrong\n",
                         "RecognizingPanel: no confirmation in time\n"}),
                "RecognizingPanel: heard " + answer + "\n");
        } else {
            EXPECT_TRUE(next_line("RecognizingPanel: no confirmation in time\n"));
        }
        ASSERT_EQ(next_of({"RecognizingPanel::finish execute=yes\n",
                           "RecognizingPanel::finish execute=no\n"}),
                  round.runs ? "RecognizingPanel::finish execute=yes\n"
                             : "RecognizingPanel::finish execute=no\n");
        if (round.runs)
            expect_started(runs++, "\\Windows\\ctlpnl.exe", "calendar");
        else
            EXPECT_EQ(started().size(), runs);
        // What ran is ended, so the next round begins with the program in front.
        end_started_programs();
        expect_listening_again();
    }
}

} // namespace
} // namespace system_test
