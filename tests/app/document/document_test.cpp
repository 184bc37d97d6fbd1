// The Document's settings, published state, marker file, observers and polls, in a private root
// without a device: the registry is the root's, and the device's mutex is not needed.
#include "app/document/document.h"

#include "tests/app/document/document_fixture.h"
#include "tests/support/fatal_report_log.h"

#include "foundation/log.h"
#include "foundation/registry.h"

#include "platform/file.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

namespace {

using app_test::DocumentTest;
using app_test::write_host_file;

// A missing value or one of another type comes back as nullopt, which does not equal 0. A check
// for 0u therefore fails when the value was not written at all.
std::optional<DWORD> read_dword(const char16_t* name) {
    DWORD value = 0;
    if (!os::reg_read_dword(kSettingsKey, name, value))
        return std::nullopt;
    return value;
}

void write_string(const char16_t* name, const std::u16string& text) {
    os::reg_write_string(kSettingsKey, name, text);
}

struct Settings {
    bool user_wants_magic, detect_incoming, magic_only_external_power, magic_sensitivity,
        play_sound, play_commands, wait_confirmation;
    std::u16string language;
};

// Filled by position. Seven of the members are bool, so a changed order here or in Settings would
// still compile and compare the wrong settings with each other.
Settings settings_of(const Document& d) {
    return {d.user_wants_magic, d.detect_incoming, d.magic_only_external_power, d.magic_sensitivity,
            d.play_sound,       d.play_commands,   d.wait_confirmation,         d.language};
}

// Compares member by member, so a failure names the setting that differs.
void expect_settings(const Document& d, const Settings& s) {
    const Settings got = settings_of(d);
    EXPECT_EQ(got.user_wants_magic, s.user_wants_magic);
    EXPECT_EQ(got.detect_incoming, s.detect_incoming);
    EXPECT_EQ(got.magic_only_external_power, s.magic_only_external_power);
    EXPECT_EQ(got.magic_sensitivity, s.magic_sensitivity);
    EXPECT_EQ(got.play_sound, s.play_sound);
    EXPECT_EQ(got.play_commands, s.play_commands);
    EXPECT_EQ(got.wait_confirmation, s.wait_confirmation);
    EXPECT_EQ(got.language, s.language);
}

// In the order of Settings: play_sound and play_commands are the two that start out on.
const Settings kDefaults{false, false, false, false, true, true, false, u"English"};

class DocumentSettings : public DocumentTest {};

TEST_F(DocumentSettings, FirstStartHasTheDefaultsAndLoadsTheEnglishLanguageFile) {
    // The English file holds a German word on purpose: getting it back proves that the text was
    // read from this file and is not built into the program.
    write_host_file(host_path(u"%app_path%/English.lng"), "Warning=Achtung\n");
    Document& document = make_document();
    document.load_settings();
    expect_settings(document, kDefaults);
    EXPECT_EQ(document.get_text(u"Warning"), u"Achtung");
    // A key without a text comes back as itself, so a gap in a language file shows the key on
    // screen and not an empty label.
    EXPECT_EQ(document.get_text(u"Missing_key"), u"Missing_key");
}

TEST_F(DocumentSettings, SavedSettingsReadBackInANewDocument) {
    write_host_file(host_path(u"%app_path%/Deutsch.lng"), "Warning=Warnung\n");
    // Each value is the opposite of its default, so a setting that was not saved or not loaded
    // would fall back to the default and fail the comparison.
    const Settings changed{true, true, true, true, false, false, true, u"Deutsch"};
    {
        Document& document = make_document();
        document.user_wants_magic = changed.user_wants_magic;
        document.detect_incoming = changed.detect_incoming;
        document.magic_only_external_power = changed.magic_only_external_power;
        document.magic_sensitivity = changed.magic_sensitivity;
        document.play_sound = changed.play_sound;
        document.play_commands = changed.play_commands;
        document.wait_confirmation = changed.wait_confirmation;
        document.language = changed.language;
        document.save_settings();
        // Needed before the next make_document, which builds the new Document before it lets go of
        // the old one. Two alive at once end the process.
        document_.reset();
    }
    EXPECT_EQ(read_dword(u"PlaySound"), 0u);
    EXPECT_EQ(read_dword(u"WaitConfirmation"), 1u);
    Document& document = make_document();
    document.load_settings();
    expect_settings(document, changed);
    EXPECT_EQ(document.get_text(u"Warning"), u"Warnung");
}

TEST_F(DocumentSettings, AnyNonZeroDwordIsTrueAndOtherTypesReadAsMissing) {
    os::reg_write_dword(kSettingsKey, u"PlaySound", 7);
    os::reg_write_dword(kSettingsKey, u"UserWantsMagic", 0);
    write_string(u"DetectIncoming", u"1");             // not a DWORD: the default stays
    write_string(u"WaitConfirmation", u"true");        // likewise
    os::reg_write_dword(kSettingsKey, u"Language", 1); // not a string
    Document& document = make_document();
    // PlaySound defaults to true, so the member is set to false first. Ending up true then shows
    // that load_settings assigned it and did not leave it alone.
    document.play_sound = false;
    document.load_settings();
    // The expected values are the defaults because the stored 7 reads as true, the stored 0 as
    // false, and the three values of a wrong type count as missing.
    Settings expected = kDefaults;
    expect_settings(document, expected);

    document.save_settings();
    EXPECT_EQ(read_dword(u"PlaySound"), 1u) << "written back as 1";
    EXPECT_EQ(read_dword(u"DetectIncoming"), 0u) << "the wrong type is replaced";
    std::u16string language;
    EXPECT_TRUE(os::reg_read_string(kSettingsKey, u"Language", language));
    EXPECT_EQ(language, u"English");
}

TEST_F(DocumentSettings, ALanguageWithoutItsFileShowsKeysAndIsKept) {
    write_host_file(host_path(u"%app_path%/English.lng"), "Warning=Warning!\n");
    // An English file is present but must not step in for the missing Klingon one. Its text is
    // "Warning!" with an exclamation mark, so the bare key "Warning" below tells the two apart.
    write_string(u"Language", u"Klingon");
    Document& document = make_document();
    document.load_settings();
    EXPECT_EQ(document.language, u"Klingon");
    EXPECT_EQ(document.get_text(u"Warning"), u"Warning");
    // Saving keeps the name of the language even though its file was not found, so the user's
    // choice is still there if the file is added later.
    document.save_settings();
    std::u16string language;
    os::reg_read_string(kSettingsKey, u"Language", language);
    EXPECT_EQ(language, u"Klingon");
}

class DocumentState : public DocumentTest {
protected:
    // A magic command with a voice but no tag, which is enough to switch MagicEnable on.
    static Command magic_word() {
        Command c(TYPE_MAGIC, u"Magic", u"magic commands/word", 0);
        c.voice = u"word";
        return c;
    }
};

TEST_F(DocumentState, MagicEnableAndTagsExistFollowTheCommandsAndTheSystemState) {
    Document& document = make_document();
    struct Case {
        std::vector<Command> commands;
        bool system_state;
        DWORD magic_enable, tags_exist;
    };
    Command today(TYPE_APPLICATION, u"Today", u"system commands/today", 0);
    // A magic command without a voice. It counts towards neither flag.
    Command off(TYPE_MAGIC, u"Off", u"magic commands/off", 0);
    // The columns are the commands, system_state, and the expected MagicEnable and TagsExist.
    // MagicEnable needs a voiced magic command and system_state; TagsExist needs a command that is
    // not magic, whatever system_state says.
    const Case cases[] = {
        {{}, true, 0, 0},
        {{off}, true, 0, 0},
        {{magic_word()}, true, 1, 0},
        {{magic_word(), today}, true, 1, 1},
        {{magic_word(), today}, false, 0, 1},
        {{today}, true, 0, 1},
    };
    // One Document goes through all the cases, so each also checks that flags set by the case
    // before it are cleared again.
    for (const Case& c : cases) {
        document.commands = c.commands;
        document.system_state = c.system_state;
        document.update_magic_state();
        EXPECT_EQ(read_dword(u"MagicEnable"), c.magic_enable);
        EXPECT_EQ(read_dword(u"TagsExist"), c.tags_exist);
        // The members and the registry values are written by the same call and must agree, as
        // other processes see just the registry.
        EXPECT_EQ(document.magic_enable, c.magic_enable != 0);
        EXPECT_EQ(document.tags_exist, c.tags_exist != 0);
        EXPECT_EQ(read_dword(u"Recording"), 0u);
    }
}

TEST_F(DocumentState, ListeningRunsOnlyWhileWantedAndAllowed) {
    Document& document = make_document();
    document.commands = {magic_word()};
    // update_magic_state is also what starts and stops listening, so it is called after each
    // change; setting the members alone has no effect yet.
    document.update_magic_state();
    EXPECT_FALSE(document.is_listening()) << "the user does not want it";
    document.user_wants_magic = true;
    document.update_magic_state();
    EXPECT_TRUE(document.is_listening());
    document.system_state = false;
    document.update_magic_state();
    EXPECT_FALSE(document.is_listening());
}

TEST_F(DocumentState, OnBatteryWithMagicOnlyOnExternalPowerThePollSwitchesListeningOff) {
    Document& document = make_document();
    document.commands = {magic_word()};
    document.user_wants_magic = true;
    document.magic_only_external_power = true;
    document.update_magic_state();
    // Confirms that system_state starts out true, so the false below is the work of the poll.
    ASSERT_TRUE(document.system_state);
    // Without a device there is no power reading, which counts as battery.
    document.on_timer(document.phone_timer);
    EXPECT_FALSE(document.system_state);
    EXPECT_EQ(read_dword(u"MagicEnable"), 0u);
    EXPECT_FALSE(document.is_listening());

    // Nothing sets system_state back by hand: the next poll works it out again and resumes
    // listening by itself.
    document.magic_only_external_power = false;
    document.on_timer(document.phone_timer);
    EXPECT_TRUE(document.system_state);
    EXPECT_TRUE(document.is_listening());
}

TEST_F(DocumentState, AnActiveCallStopsListeningUntilItEnds) {
    Document& document = make_document();
    document.commands = {magic_word()};
    document.user_wants_magic = true;
    document.update_magic_state();
    // The count of active calls is read from this system key at each poll, so writing it stands
    // for a call coming in.
    os::reg_write_dword(u"HKEY_LOCAL_MACHINE\\System\\State\\Phone", u"Active Call Count", 1);
    // Cancelled first, so that finding the timer active afterwards can only mean that the poll
    // started it again.
    document.phone_timer.cancel();
    document.on_timer(document.phone_timer);
    EXPECT_FALSE(document.system_state);
    EXPECT_FALSE(document.is_listening());
    EXPECT_TRUE(document.phone_timer.is_active()) << "each poll starts the next";
    os::reg_write_dword(u"HKEY_LOCAL_MACHINE\\System\\State\\Phone", u"Active Call Count", 0);
    document.on_timer(document.phone_timer);
    EXPECT_TRUE(document.is_listening());
}

class CountingObserver : public DocumentObserver {
public:
    // The base class registers the observer while it is constructed, so creating one is enough to
    // receive events from the living Document.
    explicit CountingObserver(std::vector<std::int32_t>& heard) : heard_(heard) {}
    void on_event(std::int32_t& event) override { heard_.push_back(event); }

private:
    std::vector<std::int32_t>& heard_;
};

TEST_F(DocumentState, ObserversHearEventsInRegistrationOrderAndLeaveCompletely) {
    Document& document = make_document();
    std::vector<std::int32_t> first_heard, second_heard;
    auto first = std::make_unique<CountingObserver>(first_heard);
    CountingObserver second(second_heard);
    // Constructing it already registered it, so this adds a second entry and it hears each event
    // twice: {0, 0} against {0} for the other.
    document.add_observer(first.get()); // registered twice
    document.notify(EVENT_COMMANDS_CHANGED);
    EXPECT_EQ(first_heard, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(second_heard, (std::vector<std::int32_t>{0}));

    // Sends one more event through the list, which brings the first observer from 2 to 4 entries.
    // The count must still be 4 after it is gone.
    document.update_magic_state();
    EXPECT_EQ(second_heard.back(), EVENT_MAGIC_STATE);
    // Destruction has to remove both entries. One left behind would make the next notify call a
    // destroyed object.
    first.reset();
    document.notify(EVENT_CONFIRM_WRONG);
    EXPECT_EQ(first_heard.size(), 4u) << "gone with every entry";
    EXPECT_EQ(second_heard.back(), EVENT_CONFIRM_WRONG);
}

TEST_F(DocumentState, TheRunningMarkerIsHeldWhileTheDocumentLivesAndStaysAfterwards) {
    EXPECT_FALSE(main_program_running());
    make_document();
    EXPECT_TRUE(main_program_running());
    const std::u16string marker = os::expand_path(kRunningMarker);
    // Shares reading and writing, so that the open does not clash with a holder that has the file
    // open for writing.
    HANDLE reader = CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "others may read it";
    CloseHandle(reader);
    document_.reset();
    EXPECT_FALSE(main_program_running());
    // OPEN_EXISTING fails if the file was removed, and a share mode of 0 fails if another handle
    // is open. Success therefore shows both that the marker stayed and that nobody holds it, which
    // is why the reader was closed first.
    HANDLE writer = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE) << "it stays, free";
    CloseHandle(writer);
}

// Google Test runs suites whose names end in DeathTest ahead of the others, before other tests in
// the process may have started threads.
class DocumentDeathTest : public DocumentTest {};

TEST_F(DocumentDeathTest, ASecondDocumentEndsTheProcessWithTheFatalReport) {
    const test_support::FatalReportLog log(root_);
    // The block runs in a child process, so the exit does not end the test run. The fixture holds
    // no Document of its own here, which makes the second one in the block the first clash.
    EXPECT_EXIT(
        {
            Document first;
            Document second;
        },
        ::testing::ExitedWithCode(os::kGluckExitCode), "");
    // The child's output is not matched, as the pattern is empty; the report is read from the log
    // in the root that both processes share.
    EXPECT_EQ(log.last_report(),
              "Gluck: Singleton is already instantiated @ Singleton::Singleton()");
}

} // namespace
