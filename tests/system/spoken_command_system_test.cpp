// The whole system on its device: commands, a magic word and the confirmation words trained from
// speech through the Document, the installed program started, and spoken commands carried out.
// Words come from the speech synthesiser through the device's scripted microphone; progress is
// read from the program's log, the published state and the device's record of started programs.
#include "app/document/document.h"

#include "tests/device/device_harness.h"
#include "tests/device/main_package.h"
#include "tests/device/program_log.h"
#include "tests/device/screen_picture.h"
#include "tests/device/started_programs.h"
#include "tests/support/temp_device_root.h"
#include "tests/voice/spoken_words.h"

#include "foundation/active.h"
#include "foundation/registry.h"

#include "platform/com_ptr.h"
#include "platform/message.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace device_test;

constexpr const char* kVoice = "-v en-us -p 50 -s 165";
constexpr int kRate = 22050;
// Text edges may round differently with another build of the font.
constexpr int kTolerance = 60;

// Where the default skin puts things on a 240x320 Pocket PC without the shell's strip.
struct Area {
    int x, y, width, height;
};
constexpr Area kProgressBar{14, 112, 212, 9};
constexpr Area kAccuracy{120, 182, 116, 24};
constexpr int kCorrectX = 62, kWrongX = 178, kButtonsY = 264;

// Waits until `done` holds; the bound only guards against a hang.
bool eventually(const std::function<bool()>& done, int seconds = 60) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void write_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class SpokenCommandSystem : public ::testing::Test {
protected:
    void SetUp() override {
        // Its Document meets only the device's audio.
        const Finished installed = install_for_device_test(root_.path());
        ASSERT_EQ(installed.exit_code, 0) << installed.err;
        // A program of the Start menu to be started by voice.
        write_file(root_.host_path("/Windows/Start Menu/Calendar.lnk"),
                   "28#\\Windows\\ctlpnl.exe calendar");
        device_.emplace(std::vector<std::string>{"--platform", "PocketPC", "--screen", "240x320",
                                                 "--shell", "off"});
        // The Document of this process works in the installed program's folder, under a name
        // of its own so that its log is not the program's; the program is started by its own.
        setenv("TALKMESH_MODULE_PATH", "\\Program Files\\Zarni\\Talkmesh\\system_tests.exe", 1);
    }
    void TearDown() override {
        // What it started holds the program's output open: those end first.
        end_started_programs();
        if (program_) {
            program_->kill(SIGTERM);
            program_->wait();
        }
        unsetenv("TALKMESH_MODULE_PATH");
        if (device_) {
            EXPECT_EQ(device_->stop(), 0) << "the device did not end cleanly";
        }
        if (HasFailure())
            std::cerr << "device log:\n" << device_log() << "program log:\n" << log();
    }

    std::vector<std::uint8_t> spoken(const std::string& text) {
        std::vector<std::uint8_t> samples = voice_test::speak(root_, text, kVoice);
        EXPECT_FALSE(samples.empty()) << text;
        return samples;
    }
    // Queues the samples on the microphone after what it still plays.
    void say_samples(const std::vector<std::uint8_t>& samples) {
        const std::string path = root_.path() + "/said" + std::to_string(++said_) + ".wav";
        write_file(path, voice_test::wave_file(samples));
        const Finished queued = devicectl({"mic", "play", path});
        EXPECT_EQ(queued.exit_code, 0) << queued.err;
    }
    // A word as a person says it into a recording that is already running: a short pause, then
    // the word.
    void say(const std::string& text) {
        const std::vector<std::uint8_t> word = spoken(text);
        say_samples(voice_test::in_window(word, kRate / 5, kRate / 5 + int(word.size() / 2)));
    }

    // Trains the commands through a Document of this process, as the commands page does, and
    // leaves the settings the program starts with.
    void train_commands(bool wait_confirmation) {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        {
            os::CActiveScheduler scheduler(nullptr, u"TegumarClass_Document");
            Document document;
            const auto train = [&](Command command, const std::string& text) {
                SCOPED_TRACE(text);
                say_samples(voice_test::in_window(spoken(text), 8820, 48510));
                document.start_recording();
                ASSERT_TRUE(pump_until([&] { return document.recording_progress() >= 1.0; }));
                ASSERT_TRUE(document.train(command));
            };
            train(Command(TYPE_MAGIC, u"word", u"magic commands/word", 0), "computer");
            train(Command(TYPE_MAGIC, u"correct", u"magic commands/correct", 0), "correct");
            train(Command(TYPE_MAGIC, u"wrong", u"magic commands/wrong", 0), "wrong");
            train(Command(TYPE_APPLICATION, u"Memory settings", u"system commands/memory settings",
                          0),
                  "memory settings");
            document.selected_type = TYPE_APPLICATION;
            document.build_available();
            const Command* calendar = nullptr;
            for (const Command& c : document.available)
                if (c.name == u"Calendar")
                    calendar = &c;
            ASSERT_NE(calendar, nullptr) << "the Start menu's program is offered";
            train(*calendar, "open the calendar");
            document.user_wants_magic = true;
            document.wait_confirmation = wait_confirmation;
            document.save_settings();
        }
        CoUninitialize();
    }
    static bool pump_until(const std::function<bool()>& done) {
        return eventually([&] {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&m);
            return done();
        });
    }

    std::string program() const {
        return root_.host_path("\\Program Files\\Zarni\\Talkmesh\\Talkmesh.exe");
    }
    std::string log() const { return program_log(root_, "Talkmesh.exe"); }
    // Waits for `line` in the log after the last line waited for, and moves past it.
    bool next_line(const std::string& line) {
        std::size_t at = std::string::npos;
        const bool seen = eventually([&] {
            at = log().find(line, read_up_to_);
            return at != std::string::npos;
        });
        if (seen)
            read_up_to_ = at + line.size();
        return seen;
    }
    // The first of `lines` that comes next in the log; empty when none comes.
    std::string next_of(const std::vector<std::string>& lines) {
        std::string found;
        eventually([&] {
            const std::string text = log();
            std::size_t first = std::string::npos;
            for (const std::string& line : lines)
                if (const std::size_t at = text.find(line, read_up_to_); at < first) {
                    first = at;
                    found = line;
                }
            if (first == std::string::npos)
                return false;
            read_up_to_ = first + found.size();
            return true;
        });
        return found;
    }
    static bool recording() {
        DWORD value = 0;
        return os::reg_read_dword(kSettingsKey, u"Recording", value) && value == 1;
    }

    // Starts the installed program and waits until it listens for the magic word.
    void start_program() {
        setenv("TALKMESH_MODULE_PATH", "\\Program Files\\Zarni\\Talkmesh\\Talkmesh.exe", 1);
        program_.emplace(std::vector<std::string>{program()});
        ASSERT_TRUE(next_line("turn_air_recording true\n")) << "it does not listen";
        ASSERT_TRUE(next_line("process_command_string \n")) << "the program did not start";
    }
    // The magic word said: the recognition page opens and records.
    void open_page_by_magic_word() {
        say("computer");
        ASSERT_TRUE(eventually(recording)) << "the magic word opened no recognition";
    }
    // After the page has ended: listening for the magic word again.
    void expect_listening_again() { EXPECT_TRUE(next_line("turn_air_recording true\n")); }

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
    bool log_has_after_mark(const std::string& line) const {
        return log().find(line, read_up_to_) != std::string::npos;
    }

    // A new start of `program` with `line` recorded after `before` starts.
    void expect_started(std::size_t before, const std::string& program, const std::string& line) {
        std::vector<Started> list;
        ASSERT_TRUE(eventually([&] { return (list = started()).size() > before; }))
            << "nothing was started";
        ASSERT_EQ(list.size(), before + 1);
        EXPECT_EQ(list.back().program, program);
        EXPECT_EQ(list.back().line, line);
    }

    test_support::TempDeviceRoot root_;
    std::optional<RunningDevice> device_;
    std::optional<Child> program_;
    std::size_t read_up_to_ = 0;
    int said_ = 0;
};

TEST_F(SpokenCommandSystem, SpokenCommandsRunAfterTheMagicWordOrAHandedOverRecognize) {
    train_commands(false);
    start_program();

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
    say("memory settings");
    ASSERT_TRUE(next_line("RecognizingPanel: recognised Memory settings "));
    ASSERT_TRUE(next_line("RecognizingPanel::finish execute=yes\n"));
    expect_started(0, "\\Windows\\ctlpnl.exe", "cplmain.cpl,4,0");
    expect_listening_again();

    // A second start hands "recognize" over and ends; the running program recognises.
    const Finished second = run({program(), "recognize"});
    EXPECT_EQ(second.exit_code, 0) << second.err;
    ASSERT_TRUE(next_line("process_command_string recognize\n"));
    ASSERT_TRUE(eventually(recording));
    say("open the calendar");
    ASSERT_TRUE(next_line("RecognizingPanel: recognised Calendar "));
    ASSERT_TRUE(next_line("RecognizingPanel::finish execute=yes\n"));
    expect_started(1, "\\Windows\\ctlpnl.exe", "calendar");
}

TEST_F(SpokenCommandSystem, AWaitedConfirmationComesByVoiceOrButtonAndSilenceRunsNothing) {
    train_commands(true);
    start_program();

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
        say("open the calendar");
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
