// Training on the commands page as a person does it, from a root where nothing is trained: the
// magic word, "correct", "wrong" and a command of each kind, each by its row, Record and a spoken
// word; then, with the magic word on, the trained commands run after it, confirmed by voice or by
// button, and a word unlike any trained one runs nothing; "rotate screen" said turns the screen.
// On a Smartphone the menu's Record trains a word, found by typing, that then runs.
#include "tests/device/screen_picture.h"
#include "tests/device/started_programs.h"
#include "tests/system/prepared_root.h"
#include "tests/system/system_fixture.h"
#include "tests/voice/spoken_words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace system_test {
namespace {

using namespace device_test;

class CommandsTrainingSystem : public SystemScenario {
protected:
    void SetUp() override {
        SystemScenario::SetUp();
        std::filesystem::remove_all(host(std::string(kFolder) + "commands"));
    }

    int trained() const {
        int count = 0;
        std::error_code ignored;
        for (const auto& entry :
             std::filesystem::directory_iterator(host(std::string(kFolder) + "commands"), ignored))
            count += entry.path().extension() == ".tag";
        return count;
    }

    // The word spoken once the page records, as the prepared root's words were: the recording
    // drops its first moments.
    void train_by_voice(const std::string& text) {
        // The listener's own recorder starts again after each word trained: only the page's
        // recording, started by Record, takes the word.
        ASSERT_NO_FATAL_FAILURE(wait_until_page_records("Record started no recording"));
        say_samples(voice_test::in_window(spoken(text), 8820, 48510));
    }

    // The magic word as it was trained, with the pause before it: the recognition page opens.
    void say_magic_word() {
        say_samples(voice_test::in_window(spoken(kMagicWord), 8820, 48510));
        ASSERT_NO_FATAL_FAILURE(wait_until_page_records("the magic word opened no recognition"));
    }
};

TEST_F(CommandsTrainingSystem, WordsTrainedOnThePageRunAfterTheMagicWord) {
    start_device({}, true);
    forget_log();
    act({"run", "\\Windows\\Start Menu\\Programs\\Talkmesh.lnk"});
    ASSERT_TRUE(next_line("process_command_string \n")) << "the program did not start";
    ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));
    act({"tap", "70", "265"});

    struct Word {
        int type_taps; // the type selector's right arrow first
        const char* search;
        const char* said;
    };
    const Word words[] = {
        {0, "magic", kMagicWord}, {0, "corr", "correct"}, {0, "wrong", "wrong"},
        {1, "ada", kContactWord}, {1, "cal", kCalendar},  {0, "rota", "rotate screen"},
    };
    for (const Word& word : words) {
        SCOPED_TRACE(word.said);
        for (int i = 0; i < word.type_taps; ++i)
            act({"tap", "220", "44"});
        // The list takes the typed search once it has the focus.
        act({"tap", "60", "72"});
        act({"type", word.search});
        act({"sync"});
        act({"tap", "60", "72"});
        act({"tap", "119", "256"});
        train_by_voice(word.said);
        // A trained word is played back.
        ASSERT_TRUE(next_line("Document::play "));
    }
    EXPECT_EQ(trained(), 6);
    // The microphone hears again once the last word has been played back.
    ASSERT_TRUE(next_line("recorder->set_consumer( &air_buffer )\n"));
    // Back on the main page the magic word is on; the settings page asks for confirmations.
    act({"key", "soft1"});
    act({"sync"});
    act({"tap", "180", "265"});
    act({"sync"});
    act({"tap", "20", "205"});
    act({"sync"});
    act({"key", "soft1"});
    act({"sync"});

    struct Round {
        const char* said;
        const char* recognised;
        const char* answer; // a word, or the button "Correct"
        bool runs;
    };
    const Round rounds[] = {
        {kCalendar, "Calendar", "correct", true},
        {kCalendar, "Calendar", "wrong", false},
        {kContactWord, "Ada Lovelace mobile", "Correct", true},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(std::string(round.said) + ", " + round.answer);
        ASSERT_NO_FATAL_FAILURE(say_magic_word());
        say(round.said);
        ASSERT_TRUE(next_line(std::string("RecognizingPanel: recognised ") + round.recognised));
        ASSERT_TRUE(next_line("RecognizingPanel: waiting for a confirmation\n"));
        if (round.answer == std::string("Correct"))
            act({"tap", "62", "264"});
        else
            say(round.answer);
        EXPECT_EQ(next_of({"RecognizingPanel::finish execute=yes\n",
                           "RecognizingPanel::finish execute=no\n"}),
                  round.runs ? "RecognizingPanel::finish execute=yes\n"
                             : "RecognizingPanel::finish execute=no\n");
        // What ran ends; Talkmesh, started by the shell, stays.
        end_started_programs(1);
        if (round.said != kContactWord)
            expect_listening_again();
    }
    // Listening pauses during the call it placed.
    ASSERT_TRUE(wait_for([] { return !devicectl({"calls"}).out.empty(); }));
    EXPECT_EQ(devicectl({"calls"}).out, std::string(kContactNumber) + "\tactive\n");
    act({"hangup"});
    expect_listening_again();
    int calendars = 0;
    for (const Started& s : started())
        calendars += s.program == "\\Windows\\ctlpnl.exe" && s.line == "calendar";
    EXPECT_EQ(calendars, 1);

    ASSERT_NO_FATAL_FAILURE(say_magic_word());
    say("banana");
    EXPECT_EQ(next_of({"RecognizingPanel: not recognised", "RecognizingPanel: recognised"}),
              "RecognizingPanel: not recognised");
    ASSERT_TRUE(next_line("RecognizingPanel::finish execute=no\n"));
    expect_listening_again();

    // "Rotate screen" turns the screen a quarter.
    ASSERT_NO_FATAL_FAILURE(say_magic_word());
    say("rotate screen");
    ASSERT_TRUE(next_line("RecognizingPanel: recognised Rotate screen"));
    ASSERT_TRUE(next_line("RecognizingPanel: waiting for a confirmation\n"));
    say("correct");
    ASSERT_TRUE(next_line("RecognizingPanel::finish execute=yes\n"));
    EXPECT_TRUE(wait_for([] { return screenshot().width == 320; })) << "the screen did not turn";

    // The Today screen shows Talkmesh's item ("Magic word is on").
    act({"tap", "295", "12"});
    ASSERT_TRUE(wait_for([] { return in_front("DesktopExplorerWindow"); }));
    EXPECT_NE(devicectl({"today"}).out.find("Talkmesh height=40"), std::string::npos);
}

TEST_F(CommandsTrainingSystem, OnASmartphoneSoftKeysTrainAWordThatThenRuns) {
    start_device({"--platform", "Smartphone", "--screen", "176x220"}, true);
    forget_log();
    act({"run", "\\Windows\\Start Menu\\Programs\\Talkmesh.lnk"});
    ASSERT_TRUE(next_line("process_command_string \n")) << "the program did not start";
    ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));
    // Menu -> Commands.
    act({"key", "soft2"});
    act({"sync"});
    act({"tap", "100", "82"});
    // The magic word, then, two types on, the Start menu's Calendar: each found by typing, then
    // Menu -> Record.
    for (const auto& [keys, search, said] :
         {std::tuple{0, "magic", kMagicWord}, std::tuple{2, "cal", kCalendar}}) {
        SCOPED_TRACE(said);
        for (int i = 0; i < keys; ++i)
            act({"key", "right"});
        act({"key", "down"});
        act({"type", search});
        act({"key", "soft2"});
        act({"sync"});
        act({"tap", "135", "169"});
        train_by_voice(said);
        ASSERT_TRUE(next_line("Document::play "));
    }
    EXPECT_EQ(trained(), 2);
    ASSERT_TRUE(next_line("recorder->set_consumer( &air_buffer )\n"));
    act({"key", "soft1"});

    ASSERT_NO_FATAL_FAILURE(say_magic_word());
    say(kCalendar);
    ASSERT_TRUE(next_line("RecognizingPanel: recognised Calendar "));
    ASSERT_TRUE(next_line("RecognizingPanel::finish execute=yes\n"));
    std::vector<Started> list;
    ASSERT_TRUE(wait_for([&] { return (list = started()).size() == 2; }));
    EXPECT_EQ(list.back().line, "calendar");
}

} // namespace
} // namespace system_test
