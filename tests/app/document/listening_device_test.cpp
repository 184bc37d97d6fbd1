// Recording, training and continuous listening through a device of their own: words spoken by the
// speech synthesiser are queued on the device's scripted microphone ("devicectl mic play"), and
// progress is judged by the microphone's position, never by the clock.
#include "app/document/power.h"

#include "tests/app/document/document_fixture.h"
#include "tests/device/device_fixture.h"
#include "tests/voice/listening_fixtures.h"
#include "tests/voice/spoken_words.h"

#include "foundation/registry.h"
#include "voice/wave_file_source.h"

#include "platform/message.h"

#include "platform/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using device_test::devicectl;
using voice_test::quiet;

constexpr const char* kVoice = "-v en-us -p 50 -s 165";
constexpr const char16_t* kMagicLink = u"magic commands/word";

// Reads the number behind the first `word` in devicectl's output. A missing word gives 0, which a
// caller cannot tell from a reported 0.
std::uint64_t number_after(const std::string& text, const std::string& word) {
    const auto at = text.find(word);
    return at == std::string::npos ? 0
                                   : std::strtoull(text.c_str() + at + word.size(), nullptr, 10);
}

// Keeps the events in order of arrival. A test creates it only when counting should begin, so
// earlier events stay out of the count.
class EventLog : public DocumentObserver {
public:
    void on_event(std::int32_t& event) override { events.push_back(event); }
    int count(std::int32_t event) const {
        return int(std::count(events.begin(), events.end(), event));
    }
    std::vector<std::int32_t> events;
};

class ListeningDevice : public device_test::DeviceTest {
protected:
    void SetUp() override {
        // The first question about windows picks this process's own window engine while no
        // device runs, so the Document's timer window never ties the test to the device, whose
        // stop at the end would otherwise end the test's process.
        setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
        GetForegroundWindow();
        DeviceTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        // The scheduler is there before the Document is built, and TearDown keeps it until the
        // Document is gone.
        scheduler_ = std::make_unique<os::CActiveScheduler>(nullptr, u"TegumarClass_Document");
        std::filesystem::create_directories(app_test::host(root_, u"%app_path%"));
        document_ = std::make_unique<Document>();
    }
    // Undoes SetUp in reverse. The explicit resets matter: left to the fixture's destructor, the
    // Document and the scheduler would be destroyed only after CoUninitialize and after the
    // device's own TearDown.
    void TearDown() override {
        events_.reset();
        document_.reset();
        scheduler_.reset();
        CoUninitialize();
        DeviceTest::TearDown();
    }
    Document& doc() { return *document_; }

    // Queues the samples on the microphone; the position at which they end.
    std::uint64_t say(const std::vector<uint8_t>& samples) {
        // Static, so each call in the process writes a file of its own and does not overwrite one
        // that is still queued.
        static int counter = 0;
        const std::string path = root_.path() + "/said" + std::to_string(++counter) + ".wav";
        app_test::write_host_file(path, voice_test::wave_file(samples));
        const auto queued = devicectl({"mic", "play", path});
        EXPECT_EQ(queued.exit_code, 0) << queued.err;
        // Positions count samples from the microphone's own start, so a test can wait for this one
        // with mic_position(). If the output lacks the phrase, the result is 0.
        return number_after(queued.out, "ending at position ");
    }
    static std::uint64_t mic_position() {
        return number_after(devicectl({"mic", "position"}).out, "position ");
    }
    std::vector<uint8_t> spoken(const std::string& text, const char* options = kVoice) {
        return voice_test::speak(root_, text, options);
    }
    // A whole 2.2 s utterance recorded from what the microphone plays.
    void record(const std::vector<uint8_t>& samples) {
        say(samples);
        doc().start_recording();
        // A failed ASSERT leaves only this helper; the calling test runs on with the failure
        // noted.
        ASSERT_TRUE(pump_until([&] { return doc().recording_progress() >= 1.0; }));
    }
    // Runs the message loop (the Document's timers) and `poll` until `done`; the deadline only
    // guards against a hang.
    bool pump_until(const std::function<bool()>& done, const std::function<void()>& poll = {}) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // `done` is asked first, so a condition that already holds returns true without a message
        // being dispatched or `poll` being run.
        while (!done()) {
            MSG m;
            // The queue is emptied before each `poll`, so `poll` and the next `done` see the
            // effect of the timers that were due.
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&m);
            if (poll)
                poll();
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    std::string commands_xml() {
        return app_test::read_host_file(app_test::host(root_, u"%app_path%/commands/commands.xml"));
    }
    bool exists(const std::u16string& path) {
        return std::filesystem::exists(app_test::host(root_, path));
    }
    // A magic word trained from synthesised speech, put straight into the list.
    void plant_magic_word() {
        Command magic(TYPE_MAGIC, u"word", kMagicLink, 0);
        magic.voice = u"word";
        magic.tag = voice_test::train_tag(voice_test::in_window(spoken("computer"), 8820, 48510));
        ASSERT_FALSE(magic.tag.is_null());
        doc().commands.push_back(magic);
        doc().load_magic_tags();
    }
    static DWORD published(const char16_t* name) {
        // 99 is neither 0 nor 1, so a setting that could not be read does not pass for either.
        DWORD value = 99;
        os::reg_read_dword(kSettingsKey, name, value);
        return value;
    }

    std::unique_ptr<os::CActiveScheduler> scheduler_;
    std::unique_ptr<Document> document_;
    std::unique_ptr<EventLog> events_;
};

TEST_F(ListeningDevice, TrainingStoresTheVoiceFilesAndCommandsAndRetrainingReplacesThem) {
    record(voice_test::in_window(spoken("computer"), 8820, 48510));
    Command magic(TYPE_MAGIC, u"word", kMagicLink, 0);
    ASSERT_TRUE(doc().train(magic));
    EXPECT_EQ(magic.voice, u"word");
    ASSERT_FALSE(doc().available.empty()) << "the available list is built again";
    EXPECT_EQ(doc().available[0].link, kMagicLink) << "trained, it leads the list";
    EXPECT_EQ(doc().available[0].voice, u"word");
    EXPECT_EQ(doc().recording_progress(), 0.0);
    EXPECT_EQ(published(u"Recording"), 0u);

    const voice::VoiceTag stored = voice::VoiceTag::load(voice_tag_path(u"word"));
    ASSERT_FALSE(stored.is_null());
    // The tag read back from its file is compared with the one train() left in the command.
    EXPECT_EQ(stored.variant(0).frame_count, magic.tag.variant(0).frame_count);
    double first_length = 0;
    {
        voice::WaveFileSource wave(voice_wave_path(u"word"));
        ASSERT_TRUE(wave.is_ok());
        first_length = wave.duration();
        EXPECT_GT(first_length, 0.2) << "the spoken part";
        EXPECT_LT(first_length, 2.0) << "cut to the speech, without the lead-in";
    }
    // The list itself is written by train(); the test makes no separate call to save it.
    EXPECT_NE(commands_xml().find("word"), std::string::npos);
    EXPECT_FALSE(exists(u"%app_path%/commands/word.tag.new"));
    EXPECT_FALSE(exists(u"%app_path%/commands/word.wav.new"));

    // A longer phrase, trained again: the same stem, the files replaced, still one command.
    record(voice_test::in_window(spoken("open the calendar please"), 8820, 48510));
    // The command already carries the voice "word" from the first training, and this stem must be
    // used again rather than count as taken.
    ASSERT_TRUE(doc().train(magic));
    EXPECT_EQ(magic.voice, u"word");
    {
        voice::WaveFileSource wave(voice_wave_path(u"word"));
        ASSERT_TRUE(wave.is_ok());
        // The second phrase takes longer to say, so a file longer by more than 0.2 s cannot be the
        // first recording left in place.
        EXPECT_GT(wave.duration(), first_length + 0.2);
    }
    EXPECT_FALSE(exists(u"%app_path%/commands/word 1.wav"));
    // Loading again checks the stored list rather than the one in memory: a second entry, or a tag
    // that cannot be read, would show here.
    doc().load_commands();
    ASSERT_EQ(doc().commands.size(), 1u);
    EXPECT_EQ(doc().commands[0].voice, u"word");
    EXPECT_FALSE(doc().commands[0].tag.is_null());
}

TEST_F(ListeningDevice, TrainingRefusesNoRecordingAndACommandWithoutAFreeVoiceName) {
    // Nothing recorded: nothing stored.
    Command magic(TYPE_MAGIC, u"word", kMagicLink, 0);
    // A refusal must leave no trace: the command gets no voice name, the list stays empty and no
    // file appears.
    EXPECT_FALSE(doc().train(magic));
    EXPECT_TRUE(magic.voice.empty());
    EXPECT_TRUE(doc().commands.empty());
    EXPECT_FALSE(exists(u"%app_path%/commands/commands.xml"));

    // Speech, but a link that gives no file name.
    record(voice_test::in_window(spoken("computer"), 8820, 48510));
    // The stem comes from the link, as "magic commands/word" gave "word". The title "nameless" is
    // not used in its place, so even a good recording is refused.
    Command nameless(TYPE_APPLICATION, u"nameless", u"", 0);
    EXPECT_FALSE(doc().train(nameless));
    EXPECT_TRUE(nameless.voice.empty());
    EXPECT_TRUE(doc().commands.empty());
    EXPECT_FALSE(exists(u"%app_path%/commands/commands.xml"));
}

TEST_F(ListeningDevice, AMagicStateChangeWaitsForTheUtteranceRecordingToEnd) {
    doc().user_wants_magic = true;
    plant_magic_word();
    ASSERT_TRUE(doc().is_listening());

    say(voice_test::in_window(spoken("computer"), 8820, 48510));
    // Recording takes the microphone from the listening engine. user_wants_magic stays true
    // throughout, so is_listening() is false here only because of the recording.
    doc().start_recording();
    EXPECT_FALSE(doc().is_listening());
    EXPECT_EQ(published(u"Recording"), 1u);
    doc().update_magic_state(); // as a "magic_on" command line would
    EXPECT_TRUE(doc().is_recording_utterance()) << "the recording goes on";
    EXPECT_FALSE(doc().is_listening());
    ASSERT_TRUE(pump_until([&] { return doc().recording_progress() >= 1.0; }));

    voice::TagVariant features;
    // The features must still be there once listening has come back, since the deferred change
    // must not discard the finished utterance.
    EXPECT_TRUE(doc().utterance_features(features));
    EXPECT_GT(features.frame_count, 0);
    EXPECT_TRUE(doc().is_listening()) << "the deferred change is applied at the end";
}

TEST_F(ListeningDevice, HearsTheTrainedMagicWordOnce) {
    doc().user_wants_magic = true;
    record(voice_test::in_window(spoken("computer"), 8820, 48510));
    Command magic(TYPE_MAGIC, u"word", kMagicLink, 0);
    ASSERT_TRUE(doc().train(magic));
    ASSERT_TRUE(doc().is_listening());
    EXPECT_EQ(published(u"MagicEnable"), 1u);
    // Created after the training, so the counts below cover only what follows it.
    events_ = std::make_unique<EventLog>();
    // Calls the listening timer's handler directly on each round of pump_until, in addition to the
    // timers that the message loop delivers.
    auto poll = [&] { doc().on_timer(doc().listen_timer); };

    // The training plays what was stored; the microphone is off meanwhile and back afterwards.
    ASSERT_NE(doc().sound, nullptr);
    // Both conditions are needed: the player may be done before the recorder has its consumer
    // back, and a word queued in between could be missed.
    ASSERT_TRUE(pump_until(
        [&] { return doc().player.is_done() && doc().recorder->consumer() != nullptr; }, poll));
    EXPECT_EQ(doc().sound, nullptr) << "a sound read to its end is dropped";

    // Spoken with other -p and -s values than kVoice, so the match is not against the very samples
    // used for training.
    const auto word = spoken("computer", "-v en-us -p 56 -s 150");
    const auto said = voice_test::joined({quiet(11025), word, quiet(44100)});
    const std::uint64_t end = say(said);
    // `end` counts samples and `said` holds bytes, two to a sample. With an end of 200000 and
    // 80000 samples queued, the sound starts at 120000 and the word at 131025, after 11025 samples
    // of silence.
    const std::uint64_t word_begins = end - said.size() / 2 + 11025;
    std::uint64_t heard_at = 0;
    ASSERT_TRUE(pump_until([&] { return events_->count(EVENT_MAGIC_WORD) > 0; },
                           [&] {
                               poll();
                               // Only the first round that sees the event sets the position. It is
                               // read after the event, so it can lie a little late but not early.
                               if (events_->count(EVENT_MAGIC_WORD) > 0 && heard_at == 0)
                                   heard_at = mic_position();
                           }));
    // An event before this position would have been set off by something other than the queued
    // word.
    EXPECT_GT(heard_at, word_begins);
    // Listening goes on through the two seconds of silence after the word, so that a second report
    // of the same word would be counted.
    ASSERT_TRUE(pump_until([&] { return mic_position() >= end; }, poll));
    EXPECT_EQ(events_->count(EVENT_MAGIC_WORD), 1);
    EXPECT_EQ(events_->count(EVENT_CONFIRM_CORRECT) + events_->count(EVENT_CONFIRM_WRONG), 0);
}

TEST_F(ListeningDevice, ListeningPausesDuringACallAndOnBatteryWhenSoSet) {
    // `pause` and `resume` are devicectl arguments; an empty `pause` means that a call is placed
    // instead. `pauses` is the expected outcome: the last case cuts the external power too, but
    // listening must go on because battery use is allowed.
    struct Case {
        const char* what;
        bool only_external_power;
        std::vector<std::string> pause;
        std::vector<std::string> resume;
        bool pauses;
    };
    const Case cases[] = {
        {"a call", false, {}, {"hangup"}, true},
        {"battery, external power only", true, {"power", "ac", "off"}, {"power", "ac", "on"}, true},
        {"battery, any power", false, {"power", "ac", "off"}, {"power", "ac", "on"}, false},
    };
    // A known starting state: the first round needs external power, and each later one relies on
    // the `resume` of the round before.
    ASSERT_EQ(devicectl({"power", "ac", "on"}).exit_code, 0);
    doc().user_wants_magic = true;
    plant_magic_word();
    for (const Case& c : cases) {
        doc().magic_only_external_power = c.only_external_power;
        // Calls and power are looked at in the phone timer's handler, so it is run by hand after
        // each change before the result is checked.
        doc().on_timer(doc().phone_timer);
        ASSERT_TRUE(doc().is_listening()) << c.what;
        if (c.pause.empty())
            ASSERT_TRUE(make_phone_call(u"555 0100"));
        else
            ASSERT_EQ(devicectl(c.pause).exit_code, 0);
        doc().on_timer(doc().phone_timer);
        EXPECT_EQ(doc().is_listening(), !c.pauses) << c.what;
        EXPECT_EQ(doc().system_state, !c.pauses) << c.what;
        EXPECT_EQ(published(u"MagicEnable"), c.pauses ? 0u : 1u) << c.what;
        ASSERT_EQ(devicectl(c.resume).exit_code, 0);
        doc().on_timer(doc().phone_timer);
        EXPECT_TRUE(doc().is_listening()) << c.what << ": listening again";
        EXPECT_EQ(published(u"MagicEnable"), 1u) << c.what;
    }
}

TEST_F(ListeningDevice, ThePhonePollKeepsTheDeviceAwakeOnlyWhileListening) {
    auto idle_resets = [] {
        return number_after(devicectl({"power", "status"}).out, "idle resets: ");
    };
    plant_magic_word();
    ASSERT_FALSE(doc().is_listening()) << "the user does not want it";
    // Resets may have been counted already, so the test compares against this number rather than
    // against 0.
    const auto before = idle_resets();
    doc().on_timer(doc().phone_timer);
    EXPECT_EQ(idle_resets(), before);

    doc().user_wants_magic = true;
    // Setting the flag alone changes nothing after the tags are loaded; this call applies it.
    doc().update_magic_state();
    ASSERT_TRUE(doc().is_listening());
    doc().on_timer(doc().phone_timer);
    EXPECT_GE(idle_resets(), before + 1) << "at least one reset a second reaches the device";
}

} // namespace
