// The settings page on the main form of the default skin: the boxes and the registry values they
// write, the magic word's sensitivity, the autorun shortcut, the language list and a language
// chosen from it, which every page follows at once.
#include "app/pages/settings_panel.h"
#include "app/program/form_main.h"
#include "app/program/start_up.h"

#include "tests/app/document/document_fixture.h"

#include "foundation/file.h"
#include "foundation/registry.h"
#include "foundation/string_table.h"
#include "foundation/text.h"
#include "foundation/text_file.h"

#include "platform/file.h"
#include "platform/window.h"
#include "platform/window_test_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// Drives the settings page of a real main form and compares the control, the Document's setting
// and the registry value after each action. The fixture puts the skin and English.lng in the
// program folder and loads both, but leaves building the form to each test, so that a test can
// first change the settings, files or folders the page reads while it is built. Taps and list
// choices enter through the controls' own handlers. The language tests write small .lng files
// beside the program and compare the texts the controls then show.
const std::filesystem::path kLanguages(TALKMESH_TEST_LANGUAGES);
const std::filesystem::path kEnglish =
    std::filesystem::path(TALKMESH_TEST_ASSETS_DIR) / "English.lng";

// Parses the file straight from the host's disk, so the expected texts do not depend on the
// Document's own loading.
liba::StringMap language_table(const std::filesystem::path& file) {
    liba::StringMap table;
    liba::parse_string_table(liba::widen(app_test::read_host_file(file.string())), table);
    return table;
}

// Keys are dropped and a text used under two keys counts once: the set only answers whether a text
// belongs to the language at all.
std::set<std::u16string> values_of(const liba::StringMap& table) {
    std::set<std::u16string> values;
    for (const auto& [key, value] : table)
        values.insert(value);
    return values;
}

// What every control of a page shows as text, its panels' controls included.
void collect_texts(ui::ControlContainer& container, std::vector<std::u16string>& texts) {
    // The casts are separate tests, not a chain, so a control of two of these kinds would add its
    // text twice. The recursion ends at controls whose panel_container() is null.
    for (ui::Control* child : container.children()) {
        if (auto* frame = dynamic_cast<ui::ControlFrame*>(child))
            texts.push_back(frame->text());
        if (auto* button = dynamic_cast<ui::ControlButtonBase*>(child))
            texts.push_back(button->text());
        if (auto* item = dynamic_cast<ui::ControlMenuItem*>(child))
            texts.push_back(item->text());
        if (ui::ControlContainer* inner = child->panel_container())
            collect_texts(*inner, texts);
    }
}

// A shortcut that cannot be opened reads as "(none)", which keeps a failed comparison readable.
std::u16string shortcut_text(const std::u16string& path) {
    os::File file(path, os::File::READ);
    return file.is_open() ? liba::read_text(file, liba::kWholeText) : u"(none)";
}

// SetUp ends before a form exists. A test calls make_form() once its settings and files are ready,
// and page() may be used only after that.
class SettingsPage : public app_test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        PlatformTest_SetScreenSize(240, 320);
        app_test::copy_default_skin_to_program(root_);
        // Has to come before load_language below, which opens this copy by its device path.
        add_language(kEnglish);
        Document& document = make_document();
        ASSERT_TRUE(document.properties.load_skin(kSkinPath, {240, 320}, {0, 0}));
        ASSERT_TRUE(document.properties.load_language(u"%app_path%/English.lng"));
    }
    void TearDown() override {
        // The form holds a pointer to the Document's properties, so it goes before the base
        // fixture is torn down.
        form_.reset();
        DocumentTest::TearDown();
    }
    // On a second call the new form is built while the old one still exists, and the old one is
    // destroyed by the assignment. References taken from page() before the call are dangling after
    // it.
    void make_form() { form_ = std::make_unique<FormMain>(&document_->properties); }
    SettingsPanel& page() { return form_->settings_page(); }
    // An empty name keeps the file's own name. A file already there under that name is replaced.
    void add_language(const std::filesystem::path& file, const std::string& name = "") {
        std::filesystem::copy_file(
            file, host_path(u"%app_path%") + "/" + (name.empty() ? file.filename().string() : name),
            std::filesystem::copy_options::overwrite_existing);
    }
    // A language file in the program folder, named as the device names it.
    static void write_language(const std::u16string& name, const std::string& text) {
        // A failed ASSERT in here returns from this helper only; the calling test goes on.
        os::File file(u"%app_path%/" + name + u".lng", os::File::WRITE);
        ASSERT_TRUE(file.is_open());
        ASSERT_EQ(file.write(text.data(), int(text.size())), int(text.size()));
    }
    // A tap on the box: it toggles, then tells its page.
    static void tap(ui::ControlCheck& box) { box.on_click(ui::PenClick{}); }
    // The list's choice as the closing popup tells it.
    void choose(int index) {
        // The index has to be set before on_dropdown, which is handed the list and not the choice.
        page().cmbLanguage.set_current_index(index);
        page().cmbLanguage.on_dropdown(&page().cmbLanguage);
    }

    // Null until make_form(), and must not outlive document_, whose properties it points to.
    std::unique_ptr<FormMain> form_;
};

// TheTestLanguageChangesEveryPageAtOnce depends on the second half: there any English value still
// on screen counts as a text that was not changed, so a German text equal to an English one would
// be reported wrongly.
TEST(TestLanguage, HasEveryKeyOfEnglishAndNoTextOfIt) {
    const liba::StringMap english = language_table(kEnglish);
    const liba::StringMap test = language_table(kLanguages / "Deutsch.lng");
    // Two empty tables would pass every comparison below.
    ASSERT_GT(english.size(), 50u);
    std::vector<std::u16string> english_keys, test_keys;
    for (const auto& [key, value] : english)
        english_keys.push_back(key);
    for (const auto& [key, value] : test)
        test_keys.push_back(key);
    // Comparing the whole lists catches a missing key as well as a surplus one.
    EXPECT_EQ(test_keys, english_keys);
    const std::set<std::u16string> english_values = values_of(english);
    // Each text is looked up among all English values, not just the one under its own key.
    for (const auto& [key, value] : test)
        EXPECT_EQ(english_values.count(value), 0u) << liba::narrow(key);
}

TEST_F(SettingsPage, TheBoxesStartFromTheSettingsAndEachTapWritesItsRegistryValue) {
    // Member pointers let one loop check each box against its own registry value and Document
    // field. The names need not match: chkConfirmation goes with WaitConfirmation.
    const struct {
        ui::ControlCheck SettingsPanel::*box;
        const char16_t* value;
        bool Document::*setting;
    } boxes[] = {
        {&SettingsPanel::chkMagicOnlyExternalPower, u"MagicOnlyExternalPower",
         &Document::magic_only_external_power},
        {&SettingsPanel::chkMagicSensitivity, u"MagicSensitivity", &Document::magic_sensitivity},
        {&SettingsPanel::chkDetectIncoming, u"DetectIncoming", &Document::detect_incoming},
        {&SettingsPanel::chkPlaySounds, u"PlaySound", &Document::play_sound},
        {&SettingsPanel::chkPlayCommand, u"PlayCommands", &Document::play_commands},
        {&SettingsPanel::chkConfirmation, u"WaitConfirmation", &Document::wait_confirmation},
    };
    // Every setting the opposite of its default: the page shows the Document, not the skin.
    for (const auto& b : boxes)
        (*document_).*b.setting = !((*document_).*b.setting);
    make_form();
    // Building the page must only read the settings, so none of the values may exist in the
    // registry yet.
    DWORD saved = 7;
    for (const auto& b : boxes)
        EXPECT_FALSE(os::reg_read_dword(kSettingsKey, b.value, saved))
            << "written while the page was built: " << liba::narrow(b.value);
    for (const auto& b : boxes) {
        SCOPED_TRACE(liba::narrow(b.value));
        ui::ControlCheck& box = page().*b.box;
        const bool first = (*document_).*b.setting;
        EXPECT_EQ(box.is_checked(), first);
        // Two taps, there and back. With a setting that starts as true, the first must store 0 and
        // the second 1.
        for (bool state : {!first, first}) {
            // A box stores only 0 or 1, so a 7 still there after the tap shows that nothing was
            // written, and the value of the previous tap cannot pass for a new one.
            os::reg_write_dword(kSettingsKey, b.value, 7);
            tap(box);
            EXPECT_EQ((*document_).*b.setting, state);
            EXPECT_TRUE(os::reg_read_dword(kSettingsKey, b.value, saved));
            EXPECT_EQ(saved, state ? 1u : 0u);
        }
    }
}

TEST_F(SettingsPage, TheSensitivityBoxReloadsTheMagicWordsTemplateWithItsFactor) {
    // The commands differ in their voice text alone; their tags are built from the same empty
    // variants and the same number.
    const auto magic_word = [](const std::u16string& voice) {
        Command c(TYPE_MAGIC, u"Magic", u"magic commands/word", 0);
        c.voice = voice;
        c.tag = voice::VoiceTag(std::array<voice::TagVariant, voice::kVariantCount>{}, 0.2f);
        return c;
    };
    document_->commands = {magic_word(u"word")};
    document_->load_magic_tags();
    make_form();
    ASSERT_EQ(document_->air_engine.state().sensitivity, 1.0);
    // From 1.0 the first tap must give 0.5 and the second 1.0 again. Each round also replaces the
    // command, so changing the factor without loading the tags again would be noticed.
    for (const auto& [voice, factor] : {std::pair{u"word 1", 0.5}, std::pair{u"word 2", 1.0}}) {
        // A new recording of the magic word since the last load: the tap takes it up.
        document_->commands = {magic_word(voice)};
        tap(page().chkMagicSensitivity);
        EXPECT_EQ(document_->air_engine.state().sensitivity, factor);
        const std::vector<voice::VoiceTag> tags = document_->air_engine.tags();
        ASSERT_EQ(tags.size(), 1u);
        // Both recordings have equal contents, so comparing values would prove nothing. The same
        // address shows that the engine uses the data of the command just put in.
        EXPECT_EQ(&tags[0].variant(0), &document_->commands[0].tag.variant(0));
    }
    // A box that shows what the setting holds already changes nothing.
    os::reg_write_dword(kSettingsKey, u"MagicSensitivity", 7);
    // Box and setting are made equal by hand and the page's handler is called directly, because
    // tap() would toggle the box first and make them differ.
    page().chkMagicSensitivity.set_checked(true);
    document_->magic_sensitivity = true;
    page().on_clicked(&page().chkMagicSensitivity, ui::PenClick{});
    DWORD saved = 0;
    EXPECT_TRUE(os::reg_read_dword(kSettingsKey, u"MagicSensitivity", saved));
    EXPECT_EQ(saved, 7u);
    // A reload with the setting now on would have changed the factor to 0.5.
    EXPECT_EQ(document_->air_engine.state().sensitivity, 1.0);
}

TEST_F(SettingsPage, TheAutorunBoxShowsWhetherTheShortcutExistsAfterEveryTap) {
    const std::u16string shortcut = os::expand_path(kAutorunShortcut);
    make_form();
    EXPECT_TRUE(page().chkAutoRun.is_enabled()) << "the tests' program is under Program Files";
    EXPECT_FALSE(page().chkAutoRun.is_checked());

    // A file where the startup folder should be: the shortcut cannot be made, and the box says
    // so.
    std::filesystem::remove_all(host_path(u"%startup%"));
    // With a plain file under the folder's name, no path below it can be created.
    app_test::write_host_file(host_path(u"%startup%"), "not a folder");
    tap(page().chkAutoRun);
    EXPECT_FALSE(SettingsPanel::has_autorun());
    // The tap itself ticked the box, so finding it clear means the page set it again from what is
    // on disk.
    EXPECT_FALSE(page().chkAutoRun.is_checked());

    // The file has to go first: a directory cannot be created while its name is taken.
    std::filesystem::remove(host_path(u"%startup%"));
    std::filesystem::create_directories(host_path(u"%startup%"));
    tap(page().chkAutoRun);
    EXPECT_TRUE(page().chkAutoRun.is_checked());
    // The quotes keep the path in one piece despite the space in "Program Files". The argument
    // "auto" is the command line that asks the main program for no action.
    const std::u16string target = u"\"" + os::expand_path(u"%app_full_name%") + u"\" auto";
    EXPECT_EQ(target, u"\"\\Program Files\\app_tests\\app_tests.exe\" auto");
    // The shortcut's content is the length of the target, a "#" and the target. Here the quoted
    // path has 40 characters and " auto" has 5, so the text starts with "45#".
    EXPECT_EQ(shortcut_text(shortcut), liba::widen(std::to_string(target.size())) + u"#" + target);

    // Held open without sharing, the shortcut cannot go: the box stays ticked.
    HANDLE held = CreateFileW(shortcut.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the open handle the next tap would delete the shortcut, and the ticked box would not
    // be put to the test.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    tap(page().chkAutoRun);
    EXPECT_TRUE(page().chkAutoRun.is_checked());
    // Once the handle is closed the same tap succeeds, so it was the handle that kept the file.
    CloseHandle(held);
    tap(page().chkAutoRun);
    EXPECT_FALSE(page().chkAutoRun.is_checked());
    EXPECT_FALSE(SettingsPanel::has_autorun());

    // A page built while the shortcut exists shows it ticked.
    SettingsPanel::set_autorun(true);
    make_form();
    EXPECT_TRUE(page().chkAutoRun.is_checked());
}

// The program's place is read once per process: a program on a storage card is built in one of
// its own.
TEST_F(SettingsPage, OnAStorageCardTheAutorunBoxIsDisabledAndALeftoverShortcutGoes) {
    // In this style the child runs the test binary anew and reads the program's place afresh. A
    // merely forked child would inherit the place this process has already read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Set before the child starts, so that its own SetUp already copies the skin and the language
    // to the card's program folder.
    setenv("TALKMESH_MODULE_PATH", "\\Storage Card\\Talkmesh\\Talkmesh.exe", 1);
    // Failed expectations in the child would not reach this process, so it collects its findings
    // as text. The test passes only on exit code 0 with nothing on stderr. _Exit ends the child
    // without running destructors or TearDown.
    EXPECT_EXIT(
        {
            std::string failures;
            if (os::expand_path(u"%app_path%") != u"\\Storage Card\\Talkmesh")
                failures += "not on the card; ";
            std::filesystem::create_directories(host_path(u"%startup%"));
            SettingsPanel::set_autorun(true);
            if (!SettingsPanel::has_autorun())
                failures += "no leftover shortcut; ";
            make_form();
            if (SettingsPanel::has_autorun())
                failures += "the shortcut stayed; ";
            if (page().chkAutoRun.is_enabled() || page().labAutoRun.is_enabled())
                failures += "the box is enabled; ";
            if (page().chkAutoRun.is_checked())
                failures += "the box is ticked; ";
            std::fputs(failures.c_str(), stderr);
            std::_Exit(failures.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
    // Keeps the card's path from programs and children started by later tests.
    unsetenv("TALKMESH_MODULE_PATH");
}

TEST_F(SettingsPage, TheLanguageListIsSortedByCodeUnitsWithTheCurrentOneSelected) {
    // U+FF21 comes after the surrogates of U+1F600 in UTF-16, before it in UTF-8 and code points.
    const std::vector<std::u16string> names = {u"deutsch", u"English.v2", u"\U0001F600", u"\uFF21",
                                               u"Zulu"};
    for (const std::u16string& name : names)
        write_language(name, "Ok=x\n");
    // Neither a folder nor a file of another kind nor one further down is a language.
    std::filesystem::create_directories(host_path(u"%app_path%/Folder.lng"));
    app_test::write_host_file(host_path(u"%app_path%/English.txt"), "Ok=x\n");
    app_test::write_host_file(host_path(u"%app_path%/skins/Skin.lng"), "Ok=x\n");

    // Upper case comes before lower case, so "Zulu" (Z is 0x5A) precedes "deutsch" (d is 0x64),
    // and "English" precedes the longer name it begins. U+1F600 starts with the unit 0xD83D, which
    // is below 0xFF21.
    const std::vector<std::u16string> sorted = {u"English", u"English.v2", u"Zulu",
                                                u"deutsch", u"\U0001F600", u"\uFF21"};
    // The selected number is an index into the sorted list. The last two names match no entry
    // exactly and expect row 0.
    const struct {
        std::u16string language;
        int selected;
    } cases[] = {{u"English", 0}, {u"English.v2", 1}, {u"\uFF21", 5}, {u"english", 0}, {u"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(liba::narrow(c.language));
        // Only the setting changes here, no texts are loaded: the new form has to find the row
        // from the setting while it is built.
        document_->language = c.language;
        make_form();
        EXPECT_EQ(page().cmbLanguage.items, sorted);
        EXPECT_EQ(page().cmbLanguage.current_index(), c.selected);
        EXPECT_EQ(page().cmbLanguage.frame().text(), sorted[std::size_t(c.selected)]);
        EXPECT_EQ(document_->language, c.language) << "the setting stays as it was";
    }
    // A language file added later shows at the next reload of the texts.
    write_language(u"Afrikaans", "Ok=x\n");
    // The last case left the setting empty, and the rebuilt list selects its row by this name.
    document_->language = u"English";
    // The form stays the same one; the reload alone must make its page read the folder again.
    // "Afrikaans" takes row 0 and "English" moves to row 1, yet it must remain the text shown.
    ASSERT_TRUE(document_->properties.load_language(u"%app_path%/English.lng"));
    EXPECT_EQ(page().cmbLanguage.items.front(), u"Afrikaans");
    EXPECT_EQ(page().cmbLanguage.frame().text(), u"English");
}

// The dot in "English.v2" is the point: a name cut at its first dot would load English.lng and
// show "Settings" instead of "Settings v2".
TEST_F(SettingsPage, AChosenLanguageLoadsTheFileOfItsWholeNameAndTheSameOneDoesNothing) {
    write_language(u"English.v2", "Settings=Settings v2\n");
    make_form();
    // Fixes the rows that the choose() calls below rely on: 0 is English and 1 is English.v2.
    ASSERT_EQ(page().cmbLanguage.items, (std::vector<std::u16string>{u"English", u"English.v2"}));

    // The language in use: no reload and nothing written.
    os::reg_write_string(kSettingsKey, u"Language", u"untouched");
    // The file now differs from the loaded texts, so an unwanted reload would show in get_text.
    write_language(u"English", "Settings=changed on disk\n");
    choose(0);
    EXPECT_EQ(document_->get_text(u"Settings"), u"Settings");
    std::u16string saved;
    EXPECT_TRUE(os::reg_read_string(kSettingsKey, u"Language", saved));
    EXPECT_EQ(saved, u"untouched");

    choose(1);
    EXPECT_EQ(document_->language, u"English.v2");
    EXPECT_EQ(document_->get_text(u"Settings"), u"Settings v2");
    EXPECT_TRUE(os::reg_read_string(kSettingsKey, u"Language", saved));
    EXPECT_EQ(saved, u"English.v2");
    // The list was built again with the new texts and keeps the choice.
    EXPECT_EQ(page().cmbLanguage.current_index(), 1);

    // A file gone meanwhile: the texts stay, the choice is still stored.
    std::filesystem::remove(host_path(u"%app_path%/English.lng"));
    // The list has not been rebuilt since the file was removed, so row 0 still offers English.
    choose(0);
    EXPECT_EQ(document_->get_text(u"Settings"), u"Settings v2");
    EXPECT_TRUE(os::reg_read_string(kSettingsKey, u"Language", saved));
    EXPECT_EQ(saved, u"English");
}

// Works by elimination: it gathers what the pages show, keeps the texts that are English values,
// and expects none of them after the change.
TEST_F(SettingsPage, TheTestLanguageChangesEveryPageAtOnce) {
    add_language(kLanguages / "Deutsch.lng");
    // Fills the list of available entries while English is loaded, so that their names have to
    // change too.
    document_->build_available();
    make_form();
    const std::set<std::u16string> english = values_of(language_table(kEnglish));
    // Reads the controls, the entries and the caption anew on each call, so the same lambda serves
    // before and after the change.
    const auto english_shown = [&] {
        std::vector<std::u16string> texts;
        // The pages are of different classes; the casts give the braced list a single element
        // type.
        for (ui::ControlPanel* page : {static_cast<ui::ControlPanel*>(&form_->main_page()),
                                       static_cast<ui::ControlPanel*>(&form_->recognition_page()),
                                       static_cast<ui::ControlPanel*>(&form_->settings_page()),
                                       static_cast<ui::ControlPanel*>(&form_->commands_page())})
            collect_texts(*page->container(), texts);
        // The entries of the commands page's list.
        for (const Command& entry : document_->available)
            texts.push_back(entry.name);
        char16_t caption[128] = {};
        GetWindowTextW(form_->window(), caption, 128);
        texts.push_back(caption);
        std::vector<std::u16string> shown;
        // Only a whole text equal to an English value counts, so a text that merely contains an
        // English word is passed over.
        std::copy_if(texts.begin(), texts.end(), std::back_inserter(shown),
                     [&](const std::u16string& text) { return english.count(text) != 0; });
        return shown;
    };
    // Proves that the gathering finds English texts at all; otherwise the empty result at the end
    // would mean nothing.
    const std::vector<std::u16string> before = english_shown();
    for (const char16_t* text : {u"Settings", u"Magic word is off", u"Listening", u"Language",
                                 u"Play sounds", u"Stop listening", u"OK", u"Talkmesh"})
        EXPECT_NE(std::find(before.begin(), before.end(), text), before.end())
            << liba::narrow(text);

    // "Deutsch" sorts before "English", so row 0 is the change of language.
    ASSERT_EQ(page().cmbLanguage.items, (std::vector<std::u16string>{u"Deutsch", u"English"}));
    choose(0);
    // No text of Deutsch.lng equals an English one, so anything left here was not updated.
    EXPECT_EQ(english_shown(), std::vector<std::u16string>{});
    EXPECT_EQ(form_->main_page().frmMagic.text(), u"Zauberwort ist aus");
    EXPECT_EQ(page().cmbLanguage.frame().text(), u"Deutsch");
}

} // namespace
