// The commands page on a form of the default skin, in this process: the type selector, training
// by the recording's progress, playing and deleting a voice, the tooltip of a contact and the
// popup of a macro. The tests run the progress timer's ticks themselves and hand the recording
// its audio as the microphone would.
#include "app/pages/commands_panel.h"

#include "tests/app/document/document_fixture.h"
#include "tests/app/pages/page_owner.h"
#include "tests/voice/spoken_words.h"

#include "foundation/registry.h"
#include "foundation/text.h"
#include "ui/forms/form.h"
#include "ui/forms/message_loop.h"

#include "platform/dialog_test_hooks.h"
#include "platform/menu_test_hooks.h"
#include "platform/wave_test_hooks.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Drives the page's handlers directly, then checks the page's controls, the Document behind it and
// the files and registry values on the test device. SetUp makes the document, loads the skin into
// its properties and builds the form and then the page on them; TearDown takes them down from the
// page outwards. A test puts its files, contacts or registry values in place before show_type() or
// build_available(), because those calls fill the list it then reads. A recording runs as a tap on
// Record, then hear() for the audio, then tick() for the page to look at what has arrived.
constexpr int kUtteranceSamples = 48510; // 2.2 s
// Both counts are at 22050 samples a second: 2.2 * 22050 = 48510 and 0.2 * 22050 = 4410. A word
// placed earlier than this lead-in would lose its beginning.
constexpr int kLeadInSamples = 4410;     // what the recording drops at its start
constexpr const char16_t* kRecorderKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Zarni Stepcaster";
constexpr const char16_t* kRecorderDir = u"\\Program Files\\Stepcaster";

// Global because the message box hook is a plain function with nowhere to keep state. It outlives
// a single test, so a test that counts boxes clears it first.
std::vector<std::u16string> g_boxes;

// Stands in for the message box: it keeps the text and returns at once, so nothing waits for a
// user.
void keep_box(HWND, const std::u16string&, const std::u16string& text) {
    g_boxes.push_back(text);
}

// Counts list rebuilds. Nothing is called to register it: it hears events from its construction
// on, so a test creates it after the steps whose rebuilds should not count.
class Rebuilds : public DocumentObserver {
public:
    // The comparison adds 1 for a changed list and 0 for any other event.
    void on_event(std::int32_t& event) override { count += event == EVENT_COMMANDS_CHANGED; }
    int count = 0;
};

class CommandsPage : public app_test::DocumentTest {
protected:
    // The order matters: the form takes a pointer to the document's properties and the page takes
    // the form, so each must exist before the next. The skin is loaded before either is built, as
    // they look up their layout by the names given here.
    void SetUp() override {
        GetForegroundWindow();
        DocumentTest::SetUp();
        Document& d = make_document();
        ASSERT_TRUE(app_test::load_default_skin(root_, d.properties));
        form_ = std::make_unique<ui::Form>(nullptr, &d.properties, u"FormMain", &owner_);
        page_ = std::make_unique<CommandsPanel>(form_.get(), u"panelCommands", 0);
    }
    // Destroys the page before the form that holds it, and both before the base class takes down
    // the document. The last call puts the device audio back for the next test, whether or not
    // this one switched to scripted audio.
    void TearDown() override {
        page_.reset();
        form_.reset();
        DocumentTest::TearDown();
        PlatformTest_UseDeviceAudio();
    }
    // A trained magic command "Off" with its voice files, current in the list.
    void select_trained_off() {
        // The command goes into the document's list of trained commands, and its wave and tag
        // files are written, before build_available() makes the list to choose from. Selecting
        // comes last because the row has to exist by then.
        Command trained(TYPE_MAGIC, u"Off", u"magic commands/off", 0);
        trained.voice = u"off";
        document_->commands = {trained};
        app_test::write_host_file(host_path(voice_wave_path(u"off")),
                                  voice_test::wave_file(voice_test::quiet(4410)));
        app_test::write_host_file(host_path(voice_tag_path(u"off")), "tag");
        document_->build_available();
        page_->listCommands.select_command(trained);
    }
    // One expiry of the progress timer, which must be running.
    void tick() {
        // A failed assertion here leaves only this helper, not the calling test. The timer is
        // cancelled before its handler runs, so if is_active() is true after a tick, the handler
        // itself has started the timer again.
        ASSERT_TRUE(page_->progress_timer().is_active());
        page_->progress_timer().cancel();
        page_->on_timer(page_->progress_timer());
    }
    // Gives the bytes to the document's duration meter in the recording format, in place of the
    // microphone. The page learns of them only at the next tick().
    void hear(const std::vector<std::uint8_t>& audio) {
        document_->duration_meter.on_data(voice::PcmBuffer(
            liba::ByteBuffer(int(audio.size()), audio.data()), voice::kVoiceFormat));
    }
    // The selector's index is the type constant itself, so the constant can be passed as a row.
    // The assertion proves that the change went through the page to the document.
    void show_type(std::int32_t type) {
        page_->cmbType.set_current_index(type);
        ASSERT_EQ(document_->selected_type, type);
    }
    const Command& current() { return page_->listCommands.current_command(); }
    // The content is a mere filler, since the tests that plant files look at their names and
    // whether they exist.
    void plant(const std::u16string& path) {
        const std::string host = host_path(path);
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        app_test::write_host_file(host, "x");
    }
    bool exists(const std::u16string& path) { return std::filesystem::exists(host_path(path)); }

    app_test::PageOwner owner_;
    std::unique_ptr<ui::Form> form_;
    std::unique_ptr<CommandsPanel> page_;
};

TEST_F(CommandsPage, TheTypeSelectorRebuildsTheListOnceAndNotForTheTypeShown) {
    EXPECT_EQ(page_->cmbType.items,
              (std::vector<std::u16string>{u"Magic Word", u"Contacts", u"Programs", u"Macros"}));
    EXPECT_EQ(page_->cmbType.current_index(), TYPE_MAGIC);
    // Created after the page has been set up, so the count starts at 0 for the first arrow tap.
    Rebuilds rebuilds;
    page_->cmbType.on_clicked(&page_->cmbType.right_button(), ui::PenClick{});
    EXPECT_EQ(document_->selected_type, TYPE_CONTACT);
    EXPECT_EQ(rebuilds.count, 1);
    // Three ways to announce a type that is already shown: setting the same index, refilling the
    // selector and a repeated change notice. None may rebuild the list, as a rebuild would throw
    // away the user's filter and current row.
    page_->cmbType.set_current_index(TYPE_CONTACT);
    page_->fill_types();
    page_->on_changed(&page_->cmbType);
    EXPECT_EQ(rebuilds.count, 1) << "the type shown already";
    // From Contacts the first tap goes to Magic Word, the first entry, and the second goes round
    // to Macros, the last. Each is a real change, so the count goes from 1 to 3.
    page_->cmbType.on_clicked(&page_->cmbType.left_button(), ui::PenClick{});
    page_->cmbType.on_clicked(&page_->cmbType.left_button(), ui::PenClick{});
    EXPECT_EQ(document_->selected_type, TYPE_MACROS) << "the arrows wrap";
    EXPECT_EQ(rebuilds.count, 3);
}

TEST_F(CommandsPage, RecordShowsProgressFromTheFirstTickAndTrainsTheCommandOnce) {
    const std::vector<std::uint8_t> word = voice_test::speak(root_, "calendar", "-v en-us -s 150");
    ASSERT_FALSE(word.empty());
    document_->build_available();
    // The name is left empty on purpose: the row is still found, as the next assertion shows by
    // its link.
    page_->listCommands.select_command(Command(TYPE_MAGIC, u"", u"magic commands/word", 0));
    ASSERT_EQ(current().link, u"magic commands/word");
    EXPECT_TRUE(page_->btnRecord.is_enabled());
    EXPECT_FALSE(page_->btnPlay.is_enabled());
    EXPECT_FALSE(page_->pbRecording.is_visible());

    page_->on_clicked(&page_->btnRecord, ui::PenClick{});
    const std::vector<std::uint8_t> audio =
        voice_test::in_window(word, kLeadInSamples + 4000, kUtteranceSamples);
    // Clearing the lowest bit keeps the split on an even byte, so a two-byte sample is not cut in
    // half: 1003 / 2 = 501 would become 500.
    const std::size_t half = audio.size() / 2 & ~std::size_t(1);
    hear(std::vector<std::uint8_t>(audio.begin(), audio.begin() + std::ptrdiff_t(half)));
    // With half the audio in, the tick must show a value strictly between 0 and 1 and train
    // nothing yet.
    tick();
    EXPECT_TRUE(page_->pbRecording.is_visible()) << "from the first tick";
    EXPECT_GT(page_->pbRecording.value(), 0.0);
    EXPECT_LT(page_->pbRecording.value(), 1.0);
    EXPECT_TRUE(document_->commands.empty());

    // The second half completes the utterance, so this tick does the training. The voice takes its
    // name from the last part of the link: "magic commands/word" gives "word".
    hear(std::vector<std::uint8_t>(audio.begin() + std::ptrdiff_t(half), audio.end()));
    tick();
    EXPECT_FALSE(page_->pbRecording.is_visible());
    EXPECT_FALSE(page_->progress_timer().is_active()) << "trained once, then no more ticks";
    ASSERT_EQ(document_->commands.size(), 1u);
    EXPECT_EQ(document_->commands[0].voice, u"word");
    EXPECT_EQ(current().link, u"magic commands/word") << "the trained command stays current";
    EXPECT_EQ(current().voice, u"word");
    EXPECT_TRUE(page_->btnPlay.is_enabled());
    EXPECT_TRUE(page_->btnDelete.is_enabled());
}

TEST_F(CommandsPage, ARecordingWithoutProgressForFiveSecondsEndsUntrainedAndTheTicksStop) {
    document_->build_available();
    page_->on_clicked(&page_->btnRecord, ui::PenClick{});
    // Silence well short of a full utterance: enough for the first tick to see progress, too
    // little for the recording to finish.
    hear(std::vector<std::uint8_t>(22050, 0));
    tick();
    // The first tick saw new audio, so the stall is counted from the ticks after it. One tick
    // fewer than kStallTicks must leave the recording running, and the next one must end it. Each
    // tick() also asserts that the timer was still active.
    for (int i = 0; i < CommandsPanel::kStallTicks - 1; ++i)
        tick();
    EXPECT_TRUE(page_->progress_timer().is_active()) << "4.8 s without progress";
    tick();
    EXPECT_FALSE(page_->progress_timer().is_active());
    EXPECT_FALSE(document_->is_recording_utterance());
    EXPECT_FALSE(page_->pbRecording.is_visible());
    EXPECT_TRUE(document_->commands.empty());
}

TEST_F(CommandsPage, PlayPlaysTheVoiceAndDeleteLeavesTheCommandInTheListUntrained) {
    // Must come before the tap on Play, so that the voice goes to the scripted audio; TearDown
    // switches back.
    PlatformTest_UseScriptedAudio(FALSE, TRUE);
    app_test::MovingAudio speaker(441);
    select_trained_off();
    ASSERT_EQ(current().voice, u"off");
    ASSERT_TRUE(page_->btnPlay.is_enabled());

    page_->on_clicked(&page_->btnPlay, ui::PenClick{});
    EXPECT_FALSE(document_->player.is_done()) << "the voice plays";

    // Delete is tapped with no stop in between. It removes the trained command and its wave file
    // from the document, while the list keeps an untrained entry with the same link, so the user
    // can record it again.
    page_->on_clicked(&page_->btnDelete, ui::PenClick{});
    EXPECT_TRUE(document_->commands.empty());
    EXPECT_FALSE(exists(voice_wave_path(u"off")));
    EXPECT_EQ(current().link, u"magic commands/off") << "still in the list";
    EXPECT_TRUE(current().voice.empty());
    EXPECT_FALSE(page_->btnPlay.is_enabled());
    EXPECT_FALSE(page_->btnDelete.is_enabled());
    EXPECT_TRUE(page_->btnRecord.is_enabled());
}

TEST_F(CommandsPage, AfterATapOnAButtonTypingStillNarrowsTheList) {
    PlatformTest_UseScriptedAudio(FALSE, TRUE);
    app_test::MovingAudio speaker(441);
    select_trained_off();
    // The list has the focus before the tap, and the tap must not leave the typing without a
    // receiver.
    page_->listCommands.take_focus();
    ASSERT_TRUE(page_->btnPlay.is_enabled());
    // Half the size added to the position gives the middle of the button. The pen goes to the page
    // and not to the button, so the page's own search for the control under the pen is tested too.
    const ui::Point half{page_->btnPlay.size().x / 2, page_->btnPlay.size().y / 2};
    const ui::Point at = page_->btnPlay.position() + half;
    page_->on_pen_down(at, false);
    page_->on_pen_up(at, false);
    ASSERT_FALSE(document_->player.is_done()) << "the tap played the voice";
    // The letter has to start a word of some name in the list, because the list drops characters
    // that match nothing.
    EXPECT_TRUE(page_->on_char(u"w"));
    EXPECT_EQ(page_->listCommands.filter(), u"w");
}

TEST_F(CommandsPage, LettersTypedOneByOneOnTheTypeSelectorAllNarrowTheList) {
    for (int i = 0; i < 200; ++i) {
        // Adding 1000 and cutting the first digit pads to three places: 7 gives "1007" and then
        // "007". The names run from "Program 000" to "Program 199".
        const std::string number = std::to_string(1000 + i).substr(1);
        plant(u"%start_menu%/Program " + std::u16string(number.begin(), number.end()) + u".lnk");
    }
    // Shown after the files are planted, so that the list built for this type finds them.
    show_type(TYPE_APPLICATION);
    ASSERT_GT(page_->listCommands.rows(), 200);
    // The focus is on the selector, so the letters reach the list only if the page passes them on.
    // All four must arrive: losing one would leave a different filter.
    page_->cmbType.take_focus();
    // As typed text arrives: characters without key presses, each through the message loop.
    for (char16_t c : std::u16string(u"prog"))
        ui::filter_message(MSG{form_->window(), WM_CHAR, WPARAM(c), 1, 0, {}});
    // All 200 planted names have a word starting with "prog", and so has "program" in the built-in
    // command, which makes 201.
    EXPECT_EQ(page_->listCommands.filter(), u"prog");
    EXPECT_EQ(page_->listCommands.rows(), 201) << "the programs and \"Close the active program\"";
    EXPECT_EQ(document_->selected_type, TYPE_APPLICATION) << "no letter reached the selector";
}

TEST_F(CommandsPage, WordsRunningPastTheRecordingAreNotTrainedAndThePageSaysToStartAtOnce) {
    const std::vector<std::uint8_t> phrase =
        voice_test::speak(root_, "open the calendar please", "-v en-us -s 150");
    ASSERT_FALSE(phrase.empty());
    document_->build_available();
    page_->listCommands.select_command(Command(TYPE_MAGIC, u"", u"magic commands/word", 0));
    // Set before the recording ends, so the page's message lands in g_boxes and opens no real box.
    ui::set_message_box_call(&keep_box);
    g_boxes.clear();

    page_->on_clicked(&page_->btnRecord, ui::PenClick{});
    // Started a second after the tap.
    hear(voice_test::in_window(phrase, kLeadInSamples + 22050, kUtteranceSamples));
    tick();
    // Runs the waiting messages before the checks, so that a box shown from the message queue is
    // counted.
    pump();
    EXPECT_FALSE(page_->progress_timer().is_active());
    EXPECT_TRUE(document_->commands.empty());
    // The phrase starts at sample 4410 + 22050 = 26460 of 48510, which leaves 22050 samples, or
    // one second, for four words. The end is cut off, and training on it would store a voice that
    // never matches the whole phrase.
    EXPECT_TRUE(current().voice.empty()) << "no green tick";
    EXPECT_EQ(current().link, u"magic commands/word");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find(u"Start speaking at once"), std::u16string::npos);
    // Takes the hook out again, so later tests do not add to g_boxes.
    ui::set_message_box_call(nullptr);
}

TEST_F(CommandsPage, EnterOnAContactShowsItsNumberAtTheRightEndOfTheIconCell) {
    add_contact(u"Anna", u"0161 496 0000");
    add_contact(u"Bob", u"0161 496 0001");
    show_type(TYPE_CONTACT);
    ASSERT_EQ(page_->listCommands.rows(), 2);
    // The second row is used so that a tip placed by the first row, whatever is current, would
    // fail.
    page_->listCommands.set_current(1);
    EXPECT_FALSE(page_->frmMessage.is_visible());
    EXPECT_TRUE(page_->on_key_down(ui::KEY_ENTER));
    ASSERT_TRUE(page_->frmMessage.is_visible());
    EXPECT_EQ(page_->frmMessage.text(), current().name + u"\n0161 496 0001");
    const ui::Point cell = page_->listCommands.cell_position(0, 1);
    const ui::Point size = page_->listCommands.cell_size(0, 1);
    // The tip's corner is at the cell's right edge and half its height down: a cell at (0, 22) of
    // size 22 by 22 would give (22, 33).
    EXPECT_EQ(page_->frmMessage.position(), (ui::Point{cell.x + size.x, cell.y + size.y / 2}));
    EXPECT_EQ(page_->frmMessage.size(), page_->frmMessage.measure());

    // The next key hides it; a tap outside the current row shows nothing.
    page_->on_key_down(ui::KEY_DOWN);
    EXPECT_FALSE(page_->frmMessage.is_visible());
    // The cell belongs to row 1, so three heights further down is row 4 of a list with two rows.
    page_->on_item_tap({cell.x + 2, cell.y + 3 * size.y});
    EXPECT_FALSE(page_->frmMessage.is_visible());
    // Neither a magic word nor a program has a tip.
    show_type(TYPE_MAGIC);
    page_->on_key_down(ui::KEY_ENTER);
    EXPECT_FALSE(page_->frmMessage.is_visible());
}

TEST_F(CommandsPage, TheTooltipIsMovedLeftAndUpOnlyAsFarAsItMustToStayInThePanel) {
    // Shown once first so that measure() works on the text used in the cases.
    page_->show_tip({0, 0}, u"Anna Smith mobile\n0161 496 0000");
    const ui::Point tip = page_->frmMessage.measure();
    // The furthest corner at which the whole tip still fits. With a panel at (0, 0) of 240 by 268
    // and a tip of 100 by 30 it is (140, 238).
    const ui::Point far = page_->position() + page_->size() - tip;
    // The cases use 10 and 12 as points that need no move. A tip too large for the panel would
    // make them move and the expectations wrong.
    ASSERT_GT(far.x, 20);
    ASSERT_GT(far.y, 20);
    const struct {
        ui::Point point, expected;
    } cases[] = {
        {{10, 12}, {10, 12}},           {{far.x, far.y}, {far.x, far.y}},
        {{far.x + 1, 12}, {far.x, 12}}, {{10, far.y + 50}, {10, far.y}},
        {{1000, 1000}, {far.x, far.y}},
    };
    // Each axis is limited by itself: one pixel too far right moves x back by one and leaves y
    // alone. The size is checked as well, because the tip may be moved but not shrunk.
    for (const auto& c : cases) {
        page_->show_tip(c.point, u"Anna Smith mobile\n0161 496 0000");
        EXPECT_EQ(page_->frmMessage.position(), c.expected) << c.point.x << "," << c.point.y;
        EXPECT_EQ(page_->frmMessage.size(), tip);
        EXPECT_TRUE(page_->frmMessage.is_visible());
    }
}

TEST_F(CommandsPage, TheMacroPopupDeletesTheTappedMacrosShortcutAndFileAndNothingElse) {
    // The page finds the macros through this value, so it is written before the macros type is
    // shown.
    ASSERT_TRUE(os::reg_write_string(kRecorderKey, u"InstallDir", kRecorderDir));
    for (const char16_t* file :
         {u"\\Program Files\\Stepcaster\\Mail.lnk", u"\\Program Files\\Stepcaster\\Mail.zsc",
          u"\\Program Files\\Stepcaster\\Mail.txt", u"\\Program Files\\Stepcaster\\Alarm.lnk",
          u"\\Program Files\\Stepcaster\\Alarm.zsc"})
        plant(file);
    show_type(TYPE_MACROS);
    ASSERT_EQ(page_->listCommands.rows(), 3) << "the new-macro entry and two macros";
    // Row 0 is the new-macro entry and Alarm comes before Mail, so Mail is row 2. Mail.txt makes
    // no row of its own.
    page_->listCommands.set_current(2);
    ASSERT_EQ(current().name, u"Mail");

    // The answer is set before the key, because the popup opens and closes within the key press. A
    // null answer closes it with nothing chosen.
    PlatformTest_AnswerNextPopup(nullptr);
    page_->on_key_down(ui::KEY_ENTER);
    EXPECT_TRUE(exists(u"\\Program Files\\Stepcaster\\Mail.lnk")) << "nothing chosen";

    PlatformTest_AnswerNextPopup(u"Delete Macro");
    page_->on_key_down(ui::KEY_ENTER);
    EXPECT_FALSE(exists(u"\\Program Files\\Stepcaster\\Mail.lnk"));
    EXPECT_FALSE(exists(u"\\Program Files\\Stepcaster\\Mail.zsc"));
    // Mail.txt shares the deleted macro's base name and Alarm its folder, so a deletion by a wider
    // pattern would show here.
    for (const char16_t* file :
         {u"\\Program Files\\Stepcaster\\Mail.txt", u"\\Program Files\\Stepcaster\\Alarm.lnk",
          u"\\Program Files\\Stepcaster\\Alarm.zsc"})
        EXPECT_TRUE(exists(file)) << liba::narrow(file);
    ASSERT_EQ(page_->listCommands.rows(), 2);
    EXPECT_EQ(document_->available[1].name, u"Alarm");
}

TEST_F(CommandsPage, ANewMacroWithoutTheRecorderOffersItsInstallationAndLeavesTheList) {
    app_test::write_host_file(host_path(u"%app_path%/ZarniStepcaster_pocket.CAB"), "cab");
    show_type(TYPE_MACROS);
    ASSERT_EQ(page_->listCommands.rows(), 1);
    ASSERT_TRUE(current().link.empty()) << "the new-macro entry";
    // Created after the type change, whose rebuild is not the one in question.
    Rebuilds rebuilds;
    PlatformTest_AnswerNextBox(IDNO);
    page_->on_key_down(ui::KEY_ENTER);
    // Filled with zeros and longer than the 63 characters expected, so the text read back is
    // terminated.
    WCHAR text[128] = {};
    PlatformTest_LastBox(nullptr, 0, text, 128, nullptr);
    EXPECT_EQ(std::u16string(text),
              u"The macro recorder Stepcaster is not installed. Install it now?");
    EXPECT_EQ(rebuilds.count, 0);
}

TEST_F(CommandsPage, AnEmptyListDisablesTheButtonsAndOkGoesBackToTheMainPage) {
    show_type(TYPE_CONTACT);
    ASSERT_EQ(page_->listCommands.rows(), 0);
    EXPECT_FALSE(page_->btnRecord.is_enabled());
    EXPECT_FALSE(page_->btnPlay.is_enabled());
    EXPECT_FALSE(page_->btnDelete.is_enabled());
    // The page does not change pages itself: it turns "Ok" into "Main" for the form's owner, which
    // records it here.
    EXPECT_TRUE(page_->on_command(u"Ok"));
    EXPECT_EQ(owner_.commands, std::vector<std::u16string>{u"Main"});
}

} // namespace
