// The recognition page hosted on the main form of the default skin. The tests run the page's timer
// steps themselves rather than wait for them (the recorder's thread sleeps on the real clock), and
// hand the utterance to the recording path as the microphone would.
#include "app/pages/recognizing_panel.h"

#include "tests/app/document/document_fixture.h"
#include "tests/app/document/word_tag.h"
#include "tests/app/pages/page_owner.h"
#include "tests/ui/draw/paint_fixture.h"
#include "tests/voice/spoken_words.h"

#include "ui/forms/form.h"
#include "voice/tag_builder.h"
#include "voice/wave_file_source.h"

#include "device/server/png_file.h"

#include "platform/wave_test_hooks.h"
#include "platform/window.h"
#include "platform/window_test_hooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// Counted in samples at 22050 a second: 2.2 x 22050 = 48510. The buffers below hold bytes, two for
// each sample, so half a second is 11025 samples but 22050 bytes.
constexpr int kUtteranceSamples = 48510; // 2.2 s
constexpr int kLeadInSamples = 4410;     // what the recording drops at its start
constexpr const char16_t* kOff = u"magic commands/off";

// Hosts the page on a plain form and drives it through its states by hand. A typical run is
// train_off, start, say, then one step for each further state, closed by expect_back. The helpers
// check the state they reach, so a test that departs from this path has to set up the document
// itself.
class RecognizingPage : public app_test::DocumentTest {
protected:
    void SetUp() override {
        // This process's own window engine, whatever device may run.
        GetForegroundWindow();
        DocumentTest::SetUp();
        Document& d = make_document();
        ASSERT_TRUE(app_test::load_default_skin(root_, d.properties));
        // Both kinds of sound are off by default, so that a result leads straight to execution or
        // confirmation. Tests about playing switch them on again.
        d.play_sound = false;
        d.play_commands = false;
        form_ = std::make_unique<ui::Form>(nullptr, &d.properties, u"FormMain", &owner_);
        page_ = std::make_unique<RecognizingPanel>(form_.get(), u"panelRecognizing", 0);
        // Two different words: one trains the command, the other serves as speech that must not
        // match it. An empty result means that no speech was produced, and no test could then mean
        // anything.
        calendar_ = voice_test::speak(root_, "calendar", "-v en-us -s 150");
        hello_ = voice_test::speak(root_, "hello", "-v en-us -s 150");
        ASSERT_FALSE(calendar_.empty());
        ASSERT_FALSE(hello_.empty());
    }
    void TearDown() override {
        // The page was built on the form, so it has to go before it. The audio call at the end
        // undoes the scripted speaker some tests choose, for the sake of the next test.
        page_.reset();
        form_.reset();
        DocumentTest::TearDown();
        PlatformTest_UseDeviceAudio();
    }
    // One expiry of the page's timer, which must be running.
    void step() {
        // A failed ASSERT here leaves only this helper, not the calling test, so loops around step
        // need a limit of their own.
        ASSERT_TRUE(page_->timer().is_active());
        // The pending expiry is cancelled before the handler is called by hand, so it cannot also
        // arrive through the message loop and advance the page twice. The handler may set the
        // timer again for the next step.
        page_->timer().cancel();
        page_->on_timer(page_->timer());
    }
    static Command trained(std::int32_t type, const char16_t* name, const char16_t* link,
                           const std::vector<std::uint8_t>& word) {
        Command c(type, name, link, 0);
        // Every trained command shares the voice name "v", which is also where store_recording
        // puts its file. The tag is built from the word's own audio, so saying that word matches
        // it.
        c.voice = u"v";
        c.tag = word_tag(word);
        return c;
    }
    // "Off" spoken as "calendar" is the command to recognise: carrying it out switches the
    // magic word off, which shows that it was executed.
    void train_off() {
        // The assignment replaces the whole list, leaving "Off" as the only candidate. The setting
        // must start as true, since executed() reads its change to false as the proof of
        // execution.
        document_->commands = {trained(TYPE_MAGIC, u"Off", kOff, calendar_)};
        document_->user_wants_magic = true;
    }
    // Starts the page and lets it begin to record.
    void start() {
        // The argument is the page to return to, and expect_back looks for this same name.
        // Recording does not begin here but at the first timer step.
        page_->start(u"Commands");
        step();
        ASSERT_EQ(page_->state(), RecognizingPanel::STATE_LISTENING);
        EXPECT_TRUE(page_->listening_check.is_checked());
        EXPECT_TRUE(document_->is_recording_utterance());
    }
    // The whole utterance arrives; the page notices it at its next step and scores it at the
    // step after.
    void say(const std::vector<std::uint8_t>& word) {
        // The word starts at sample 4410 + 4000 = 8410. After the first 4410 samples are dropped,
        // 4000 of quiet, about 0.18 s, still lead in, so the start of the word is not cut off.
        const std::vector<std::uint8_t> audio =
            voice_test::in_window(word, kLeadInSamples + 4000, kUtteranceSamples);
        document_->duration_meter.on_data(voice::PcmBuffer(
            liba::ByteBuffer(int(audio.size()), audio.data()), voice::kVoiceFormat));
        // Two steps are needed: the first sees the full length and ticks the processing box, the
        // second does the scoring. Checks between them would be lost if both happened in one step.
        step();
        EXPECT_EQ(page_->progress.value(), 1.0);
        EXPECT_TRUE(page_->processing_check.is_checked());
        step();
    }
    // Recognises "Off" and leaves the page at the confirmation (or past it).
    void recognise_off() {
        train_off();
        start();
        say(calendar_);
        ASSERT_EQ(page_->state(), RecognizingPanel::STATE_RECOGNIZED);
        EXPECT_EQ(page_->name_frame.text(), u"Off");
        EXPECT_EQ(page_->accuracy_label.text(), u"Accuracy");
        // Only the percent sign is checked, as the figure depends on how the speech was
        // synthesised.
        EXPECT_EQ(page_->accuracy_frame.text().back(), u'%');
        EXPECT_TRUE(page_->correct_button.is_enabled());
        EXPECT_TRUE(page_->finished_check.is_checked());
        // Where this step leads depends on the document: to CONFIRMING with wait_confirmation, to
        // PLAYING with play_commands, and with neither straight to execution and CLOSING.
        step();
    }
    // Recognises "Off" with its recording to be played, and stops at the playing state.
    void recognise_off_to_playing() {
        document_->play_commands = true;
        train_off();
        start();
        say(calendar_);
        step();
        ASSERT_EQ(page_->state(), RecognizingPanel::STATE_PLAYING);
        EXPECT_FALSE(executed());
    }
    // A pen tap in the middle of the control, through the window engine.
    void tap(const ui::Control& control) {
        // The control's place is taken as relative to the form's client area, while the pen works
        // in screen coordinates, hence the conversion. Both pen events are queued first and pump
        // then delivers them.
        POINT p{control.position().x + control.size().x / 2,
                control.position().y + control.size().y / 2};
        ClientToScreen(form_->window(), &p);
        PlatformTest_Pen(WM_LBUTTONDOWN, p.x, p.y);
        PlatformTest_Pen(WM_LBUTTONUP, p.x, p.y);
        pump();
    }
    // The main form's pixels as it paints now, its background alone when `content` is false;
    // saved as <name>.png (when a name is given) under a 26-pixel title strip on a 240 x 320 screen
    // when TALKMESH_SCREENSHOTS names a folder.
    std::vector<std::uint32_t> screenshot(const std::string& name, bool content = true) {
        const ui::Point size = form_->size();
        paint_test::BackBuffer buffer(size.x, size.y);
        ui::Canvas canvas(buffer.dc(), {0, 0}, size);
        // The background is painted separately, so a picture without content can be compared with
        // a full one to show that the controls drew something.
        form_->background().paint(canvas, {0, 0}, size);
        if (content)
            form_->paint(canvas, {0, 0}, size);
        std::vector<std::uint32_t> painted;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                painted.push_back(buffer.at(x, y));
        // Saving is an extra: the pixels are returned either way, so the comparisons work without
        // the variable. An empty name marks a picture used only for comparing.
        const char* folder = std::getenv("TALKMESH_SCREENSHOTS");
        if (!folder || name.empty())
            return painted;
        constexpr int kWidth = 240, kHeight = 320, kTitle = 26;
        // The whole screen starts in the strip's colour, and the form is copied in below it. Form
        // pixel (0, 0) lands at index 26 x 240 = 6240, and form rows from 294 on are cut because
        // 294 + 26 = 320.
        std::vector<std::uint32_t> pixels(std::size_t(kWidth * kHeight), 0x1F3A5F);
        for (int y = 0; y < size.y && y + kTitle < kHeight; ++y)
            for (int x = 0; x < size.x && x < kWidth; ++x)
                pixels[std::size_t((y + kTitle) * kWidth + x)] = buffer.at(x, y);
        std::string error;
        EXPECT_TRUE(device::write_png(std::string(folder) + "/" + name + ".png", pixels, kWidth,
                                      kHeight, error))
            << error;
        return painted;
    }
    // Pixels that differ between two pictures of the form.
    static int differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        int count = 0;
        // Stops at the end of the shorter picture, so pixels beyond it do not count as different.
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            count += a[i] != b[i];
        return count;
    }
    // The command's own recording, as training stores it.
    void store_recording(const std::vector<std::uint8_t>& samples) {
        app_test::write_host_file(host_path(voice_wave_path(u"v")), voice_test::wave_file(samples));
    }
    // Meaningful only after train_off, and only for the "Off" command, whose effect is to clear
    // this setting.
    bool executed() const { return !document_->user_wants_magic; }
    // CLOSING alone does not prove the end, since the page can wait in that state with a message.
    // The stopped timer and the single page command do. The count must be exactly one, so a test
    // that runs the page again has to clear owner_.commands first.
    void expect_back(bool executed_too) {
        EXPECT_EQ(page_->state(), RecognizingPanel::STATE_CLOSING);
        EXPECT_FALSE(page_->timer().is_active());
        ASSERT_EQ(owner_.commands.size(), 1u);
        EXPECT_EQ(owner_.commands[0], u"Commands");
        EXPECT_EQ(executed(), executed_too);
        EXPECT_FALSE(document_->is_recording_utterance());
    }

    // The form keeps a pointer to the owner, which is declared first and therefore outlives both
    // form and page.
    app_test::PageOwner owner_;
    std::unique_ptr<ui::Form> form_;
    std::unique_ptr<RecognizingPanel> page_;
    std::vector<std::uint8_t> calendar_, hello_;
};

TEST_F(RecognizingPage, ARecognisedCommandIsExecutedAtOnceWithoutConfirmation) {
    recognise_off();
    expect_back(true);
    EXPECT_FALSE(page_->minimize_after()) << "the main form was in front";
    EXPECT_FALSE(IsIconic(form_->window()));
}

TEST_F(RecognizingPage, PlayingTheCommandWaitsForASpeakerThatNeverFinishesOnlyAWhile) {
    // The scripted speaker plays nothing until the test moves it, which it never does here.
    PlatformTest_UseScriptedAudio(FALSE, TRUE);
    store_recording(voice_test::quiet(11025)); // 0.5 s
    recognise_off_to_playing();
    // The sound reaches the speaker from another thread, so the test polls for up to about five
    // seconds before it counts steps.
    for (int i = 0; i < 5000 && PlatformTest_SpeakerPending(0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(PlatformTest_SpeakerPending(0), 0u) << "the speaker holds the sound";
    int steps = 0;
    // A step stands for a tenth of a second, so the half-second recording needs at least 5, and 30
    // would be three seconds. The limit of 1000 keeps the loop finite if the page never gives up.
    for (; page_->state() == RecognizingPanel::STATE_PLAYING && steps < 1000; ++steps)
        step();
    EXPECT_GE(steps, 5) << "at least the recording's length";
    EXPECT_LE(steps, 30) << "and not much longer";
    EXPECT_FALSE(document_->player.is_done()) << "the sound was never played out";
    expect_back(true);
}

TEST_F(RecognizingPage, SkinSoundsAndTheCommandsOwnRecordingPlayInTurnBeforeItExecutes) {
    // No microphone: the utterance comes from the test alone. A speaker moved on all along.
    PlatformTest_UseScriptedAudio(FALSE, TRUE);
    app_test::MovingAudio speaker(441);
    // The word in its quiet window gives bytes unlike those of the skin's sounds, so it can be
    // found in the output later.
    const std::vector<std::uint8_t> own = voice_test::in_window(hello_, 100, 11025);
    store_recording(own);
    document_->play_sound = true;
    recognise_off_to_playing();
    // The command runs once its recording has been played.
    for (int i = 0; i < 1000 && page_->state() == RecognizingPanel::STATE_PLAYING; ++i) {
        EXPECT_FALSE(executed());
        // The speaker advances in real time while the steps do not, so each step has to leave it a
        // moment. Otherwise the page would run out of patience before the sound is over.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        step();
    }
    expect_back(true);
    // Not recognised: the third sound.
    owner_.commands.clear();
    start();
    say(hello_);
    step();
    ASSERT_EQ(page_->state(), RecognizingPanel::STATE_CLOSING);
    // The page can reach CLOSING while the last sound is still playing, so the output is read only
    // once the player has finished.
    for (int i = 0; i < 5000 && !document_->player.is_done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    speaker.stop();

    std::string heard;
    // The output of all streams is joined in stream order. The first call, without a buffer, only
    // asks for the size; the second fetches the bytes.
    for (DWORD stream = 0; stream < PlatformTest_SpeakerStreams(); ++stream) {
        std::string bytes(PlatformTest_SpeakerOutput(stream, nullptr, 0), '\0');
        PlatformTest_SpeakerOutput(stream, bytes.data(), DWORD(bytes.size()));
        heard += bytes;
    }
    auto samples_of = [&](const std::u16string& path) {
        voice::WaveFileSource wave(path);
        std::string out;
        // Reads in pieces until an empty buffer marks the end of the file.
        for (voice::PcmBuffer b = wave.get_data(5000); !b.is_empty(); b = wave.get_data(5000))
            out.append(reinterpret_cast<const char*>(b.data.data()), std::size_t(b.size()));
        return out;
    };
    const std::pair<const char*, std::string> sounds[] = {
        {"start.wav", samples_of(u"\\skins\\default\\start.wav")},
        {"right.wav", samples_of(u"\\skins\\default\\right.wav")},
        {"the command's recording", std::string(own.begin(), own.end())},
        {"start.wav again", samples_of(u"\\skins\\default\\start.wav")},
        {"wrong.wav", samples_of(u"\\skins\\default\\wrong.wav")},
    };
    std::size_t at = 0;
    for (const auto& [what, samples] : sounds) {
        ASSERT_FALSE(samples.empty()) << what;
        // Each search starts where the last match ended, which turns "was played" into "was played
        // in this order". The second start.wav, for instance, is looked for only behind the
        // command's recording. Silence between sounds does no harm.
        at = heard.find(samples, at);
        ASSERT_NE(at, std::string::npos) << what << " was not played in its turn";
        at += samples.size();
    }
}

TEST_F(RecognizingPage, AMagicStateChangeDuringTheRecognitionWaitsForThePageToEnd) {
    train_off();
    // With this second tag loaded the document is listening before the page starts, so the silence
    // checked after start() is the page's doing.
    document_->commands.push_back(trained(TYPE_MAGIC, u"Word", u"magic commands/word", hello_));
    document_->load_magic_tags();
    ASSERT_TRUE(document_->is_listening());
    start();
    EXPECT_FALSE(document_->is_listening());
    document_->update_magic_state(); // as a "magic_on" command line would
    say(calendar_);
    ASSERT_EQ(page_->state(), RecognizingPanel::STATE_RECOGNIZED);
    EXPECT_FALSE(document_->is_listening()) << "a magic word heard now would drop the result";
    // Asked a second time, now with a result on show: the state has changed but the page has not
    // ended, so listening must still be held back.
    document_->update_magic_state();
    EXPECT_FALSE(document_->is_listening());
    page_->on_command(u"Abort");
    expect_back(false);
    EXPECT_TRUE(document_->is_listening()) << "listening again once the page has ended";
}

TEST_F(RecognizingPage, AResultThatCameInTheBackgroundBringsTheFormForwardUntilTheEnd) {
    train_off();
    start();
    // Hidden while the page still listens, so the result arrives with the form out of sight.
    form_->show(false);
    say(calendar_);
    step();
    // The page remembers that it raised the form itself and so has to put it away. At the end the
    // form is minimised, not hidden, which is why both window checks hold together.
    EXPECT_TRUE(page_->minimize_after());
    EXPECT_TRUE(form_->is_visible()) << "shown for the result";
    expect_back(true);
    EXPECT_TRUE(IsIconic(form_->window())) << "and minimised again";
}

TEST_F(RecognizingPage, TheConfirmationDecidesByVoiceOrButton) {
    struct Case {
        const char* answer;
        bool executes;
    };
    for (const Case& c :
         {Case{"said correct", true}, Case{"said wrong", false}, Case{"button correct", true},
          Case{"button wrong", false}, Case{"abort", false}}) {
        SCOPED_TRACE(c.answer);
        // All five cases run on the same page. The owner's list is cleared because expect_back
        // wants exactly one entry, and recognise_off resets the setting through train_off.
        owner_.commands.clear();
        document_->wait_confirmation = true;
        recognise_off();
        ASSERT_EQ(page_->state(), RecognizingPanel::STATE_CONFIRMING);
        EXPECT_TRUE(document_->is_listening()) << "listening for correct and wrong";
        const std::string answer = c.answer;
        // Computed for each case but sent only for the two spoken answers; the buttons are reached
        // by real pen taps and the abort by its command.
        std::int32_t event = answer == "said correct" ? EVENT_CONFIRM_CORRECT : EVENT_CONFIRM_WRONG;
        if (answer.starts_with("said"))
            document_->notify(event);
        else if (answer == "button correct")
            tap(page_->correct_button);
        else if (answer == "button wrong")
            tap(page_->wrong_button);
        else
            page_->on_command(u"Abort");
        expect_back(c.executes);
        // A late answer changes nothing.
        document_->notify(event = EVENT_CONFIRM_CORRECT);
        // A second entry would mean that the page had acted on an answer after it was already
        // closing.
        EXPECT_EQ(owner_.commands.size(), 1u);
    }
}

TEST_F(RecognizingPage, NoConfirmationWithinFiveSecondsExecutesNothing) {
    document_->wait_confirmation = true;
    recognise_off();
    EXPECT_EQ(page_->state(), RecognizingPanel::STATE_CONFIRMING);
    EXPECT_EQ(page_->timer_seconds(), 5.0);
    // This step is the five-second timer running out, with no answer given.
    step();
    expect_back(false);
}

TEST_F(RecognizingPage, AnUnknownWordIsNotRecognisedAndTheMessageStaysTwoSeconds) {
    train_off();
    start();
    say(hello_);
    ASSERT_EQ(page_->state(), RecognizingPanel::STATE_NOT_RECOGNIZED);
    EXPECT_EQ(page_->name_frame.text(), u"Not recognized");
    EXPECT_FALSE(page_->correct_button.is_enabled());
    step();
    EXPECT_EQ(page_->state(), RecognizingPanel::STATE_CLOSING);
    // The page is CLOSING already, but the owner has not been told yet. Only the next step, the
    // end of the two seconds, sends the user back.
    EXPECT_EQ(page_->timer_seconds(), 2.0) << "the message stays";
    EXPECT_TRUE(owner_.commands.empty());
    step();
    expect_back(false);
}

TEST_F(RecognizingPage, ListeningThatStallsForFiveSecondsEndsAsNotRecognised) {
    train_off();
    start();
    // Half a second of sound, then nothing more.
    const std::vector<std::uint8_t> some(22050, 0);
    document_->duration_meter.on_data(
        voice::PcmBuffer(liba::ByteBuffer(int(some.size()), some.data()), voice::kVoiceFormat));
    // Notices the new sound, which starts the five seconds afresh. The steps after it bring no
    // progress: 49 make 4.9 s, and the fiftieth ends the listening.
    step();
    for (int i = 0; i < 49; ++i)
        step();
    EXPECT_EQ(page_->state(), RecognizingPanel::STATE_LISTENING) << "4.9 s without progress";
    step();
    ASSERT_EQ(page_->state(), RecognizingPanel::STATE_NOT_RECOGNIZED);
    EXPECT_EQ(page_->name_frame.text(), u"Not recognized");
    EXPECT_FALSE(document_->is_recording_utterance());
    // One step moves on to CLOSING with its message, the other ends the message and the page.
    step();
    step();
    expect_back(false);
}

TEST_F(RecognizingPage, AbortWhileListeningEndsThePageAndARestartBeginsAfresh) {
    train_off();
    start();
    page_->on_command(u"Abort");
    expect_back(false);
    // The checks inside start() carry this part: the same page must listen and record again after
    // an abort.
    start();
    EXPECT_FALSE(page_->processing_check.is_checked());
    EXPECT_EQ(page_->name_frame.text(), u"");
}

} // namespace

namespace {

TEST_F(RecognizingPage, EveryStatePaintsWhatItShows) {
    document_->wait_confirmation = true;
    train_off();
    document_->commands.push_back(
        trained(TYPE_CONTACT, u"Anna Smith", u"0161 496 0000", calendar_));
    // Takes "Off" out again and leaves the contact alone, trained on "calendar". A contact has a
    // number to show besides its name, which the magic command has not.
    document_->commands.erase(document_->commands.begin());
    // Called directly instead of through start(), whose step would already carry the page past the
    // state to be pictured.
    page_->start(u"Main");
    const auto background = screenshot("", false);
    const auto started = screenshot("recognizing_0_start");
    EXPECT_GT(differing(started, background), 0) << "the page's controls";
    step();
    // One second of silence, less than half of the 2.2 s wanted, so the progress is caught part of
    // the way.
    const std::vector<std::uint8_t> some(44100, 0);
    document_->duration_meter.on_data(
        voice::PcmBuffer(liba::ByteBuffer(int(some.size()), some.data()), voice::kVoiceFormat));
    step();
    const auto listening = screenshot("recognizing_1_listening");
    EXPECT_GT(differing(listening, started), 0) << "the listening step ticked, progress shown";
    page_->on_command(u"Abort");
    start();
    say(calendar_);
    const auto recognised = screenshot("recognizing_4_recognized");
    EXPECT_GT(differing(recognised, listening), 0) << "the name, number and accuracy";
    // The step goes to the confirmation because wait_confirmation is set, and the abort then
    // leaves the contact's command unexecuted.
    step();
    ASSERT_EQ(page_->state(), RecognizingPanel::STATE_CONFIRMING);
    page_->on_command(u"Abort");
    start();
    say(hello_);
    const auto not_recognised = screenshot("recognizing_3_not_recognized");
    EXPECT_GT(differing(not_recognised, recognised), 0) << "the message instead of a result";
    // The message is the frame's text, painted: without it the picture changes.
    page_->name_frame.set_text(u"");
    EXPECT_GT(differing(not_recognised, screenshot("")), 0) << "the message is painted";
}

} // namespace
