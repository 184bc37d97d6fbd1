// The skins and the English language file the build makes, loaded as the programs load them on
// every supported screen: every form, template, control, global element and text the programs
// look up must be there, or the program would end with a report about a broken installation;
// every control, popup list and popup form has a size, and the longest texts shown fit. Laid
// out as the device lays them out, controls stay inside their page, a label of a check lies on
// the check's card, and no picture drawn at its own size is cut by a smaller control.
#include "foundation/string_table.h"
#include "platform/com.h"
#include "ui/controls/anchor.h"
#include "ui/draw/font_handle.h"
#include "ui/skin/platform_kind.h"
#include "ui/skin/properties_impl.h"

#include "tests/support/temp_device_root.h"
#include "tools/skin/host_file.h"
#include "tools/skin/skin_source.h"
#include "tools/skin/skin_xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ui::Point;

struct Screen {
    const char* name;
    Point size;
    int dpi;
    bool smartphone;
};

const Screen kScreens[] = {
    {"Pocket PC 240x320", {240, 320}, 96, false}, {"Pocket PC 480x640", {480, 640}, 192, false},
    {"Pocket PC 320x240", {320, 240}, 96, false}, {"Pocket PC 640x480", {640, 480}, 192, false},
    {"Smartphone 176x220", {176, 220}, 96, true}, {"Smartphone 240x320", {240, 320}, 96, true},
    {"Smartphone 320x240", {320, 240}, 96, true},
};

// The pictures a control draws at its own size, by state.
const std::u16string kStatePictures[] = {u"Normal",
                                         u"NormalFocus",
                                         u"Pressed",
                                         u"Highlighted",
                                         u"HighlightedFocus",
                                         u"Disabled",
                                         u"CheckedNormal",
                                         u"CheckedNormalFocus",
                                         u"CheckedPressed",
                                         u"CheckedHighlighted",
                                         u"CheckedHighlightedFocus",
                                         u"CheckedDisabled",
                                         u"Background"};

// The controls each form kind must hold. A control that is a panel names its template form with
// "FormTemplate"; the controls of the template are listed under the name of the panel.
using Controls = std::vector<std::u16string>;

const std::map<std::u16string, Controls> kMainForms = {
    {u"FormMain",
     {u"menuMain", u"panelMain", u"panelRecognizing", u"panelCommands", u"panelSettings"}},
    {u"FormButtons", {u"menuMain", u"lstButtons"}},
};

const std::map<std::u16string, Controls> kPanelControls = {
    {u"panelMain",
     {u"chkMagic", u"btnRecognize", u"btnCommands", u"btnSettings", u"frmMagic", u"frmRecognize"}},
    {u"panelRecognizing",
     {u"frmName", u"frmPhone", u"frmAccuracy", u"labAccuracy", u"btnCorrect", u"btnWrong",
      u"panel3Checks"}},
    {u"panel3Checks",
     {u"chkListening", u"chkProcessing", u"chkFinished", u"labListening", u"labProcessing",
      u"labFinished", u"pbRecognizing"}},
    {u"panelCommands", {u"cmbType", u"panel3Buttons", u"frmMessage", u"listCommands"}},
    {u"cmbType", {u"btnLeft", u"btnRight", u"btnItem"}},
    {u"panel3Buttons", {u"btnDelete", u"btnRecord", u"btnPlay", u"pbRecording"}},
    {u"panelSettings",
     {u"labAutoRun", u"chkAutoRun", u"chkMagicOnlyExternalPower", u"chkMagicSensitivity",
      u"chkDetectIncoming", u"chkPlaySounds", u"chkPlayCommand", u"chkConfirmation",
      u"cmbLanguage"}},
};

const std::map<std::u16string, Controls> kTodayForms = {
    {u"Main", {u"btnProgram", u"chkMagic", u"chkRecognize", u"frmProgram", u"frmMagic"}},
};

// Pictures a control of that name must have (lists and their icons, for instance).
const std::map<std::u16string, std::vector<std::u16string>> kPictures = {
    {u"listCommands",
     {u"IconMagic", u"IconContact", u"IconSystem", u"IconMacros", u"IconAssigned",
      u"HighlightedBack", u"ItemSelection"}},
    {u"lstButtons", {u"IconChecked", u"IconUnchecked", u"ItemSelection"}},
    {u"btnRecognize", {u"Normal", u"Pressed", u"Disabled"}},
    {u"chkMagic", {u"Normal", u"CheckedNormal"}},
    {u"pbRecognizing", {u"Background", u"Progress"}},
};

// Texts the programs put into a control besides its skin "Text", as language keys; "=" starts a
// literal. The longest of each kind is what must fit.
const std::map<std::u16string, std::vector<std::u16string>> kShownTexts = {
    {u"frmName", {u"CLOSE_ACTIVE_TASK", u"Not_recognized", u"MEMORY_SETTINGS"}},
    {u"frmMagic", {u"Magic_is_on", u"Magic_is_off"}},
    {u"frmAccuracy", {u"=100%"}},
    {u"labAccuracy", {u"Accuracy"}},
    {u"btnItem", {u"TYPE_APPLICATION", u"TYPE_CONTACT", u"TYPE_MAGIC", u"TYPE_MACROS"}},
};

// Controls that have no size by design.
const std::set<std::u16string> kUnsized = {u"menuMain"};

// Properties that name a global element of the skin.
const std::u16string kGlobalNames[] = {u"ButtonKind", u"EditKind",    u"ListKind",
                                       u"KindScroll", u"KindHScroll", u"KindMin",
                                       u"KindMax",    u"KindSpace",   u"KindTrack"};

// Texts the programs show through the language file.
const std::u16string kKeys[] = {
    u"skin_ProgramName",
    u"Skin_not_found",
    u"Warning",
    u"FormMain_caption",
    u"FormButtons_caption",
    u"on_picture_failed_to_load",
    u"menuSoftButtonOk",
    u"menuSoftButtonMenu",
    u"menuCut",
    u"menuCopy",
    u"menuPaste",
    u"menuDelete",
    u"menuSelectAll",
    u"Menu",
    u"Ok",
    u"Cancel",
    u"Refresh",
    u"Abort",
    u"Accuracy",
    u"Not_recognized",
    u"Backup",
    u"Backup_tags",
    u"Restore_tags",
    u"Buttons",
    u"Help",
    u"Exit",
    u"Magic_is_on",
    u"Magic_is_off",
    u"SaveBackup",
    u"BackupError",
    u"BackupErrorCaption",
    u"BackupDone",
    u"RestoreError",
    u"RestoreErrorCaption",
    u"Help_link",
    u"TYPE_MAGIC",
    u"TYPE_CONTACT",
    u"TYPE_APPLICATION",
    u"TYPE_MACROS",
    u"Delete_macros",
    u"Magic_word",
    u"Turn_magic_off",
    u"Correct",
    u"Wrong",
    u"TODAY",
    u"BACK_LIGHT",
    u"DISPLAY",
    u"MEMORY_SETTINGS",
    u"POWER_SETTINGS",
    u"ROTATE_SCREEN",
    u"CLOSE_ACTIVE_TASK",
    u"NEW_MACRO",
    u"Call_failed",
    u"Message_no_stepcaster",
    u"Install",
};

std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

class DefaultSkins : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        const fs::path built = TALKMESH_BUILT_ASSETS;
        const fs::path program = root_.host_path("\\Program Files\\Zarni\\Talkmesh");
        fs::create_directories(program);
        fs::copy(built / "skins", program / "skins", fs::copy_options::recursive);
        fs::copy_file(built / "English.lng", program / "English.lng");
        ASSERT_TRUE(language_.load(u"\\Program Files\\Zarni\\Talkmesh\\English.lng"));
    }

    void TearDown() override { CoUninitialize(); }

    // Everything the table asks of one skin on one screen, each fault named.
    // `fills_work_area`: the skin's forms are main windows, which cover the work area.
    std::vector<std::string> missing(const std::u16string& path, const std::u16string& name,
                                     const std::map<std::u16string, Controls>& forms,
                                     const Screen& screen, bool fills_work_area) {
        std::vector<std::string> faults;
        fills_work_area_ = fills_work_area;
        const Point work = ui::work_area_size(screen.size, screen.dpi, screen.smartphone);
        ui::PropertiesImpl skin(path, screen.size, work, screen.smartphone);
        int scale = 0;
        Point resolution{};
        if (!skin.valid() || !skin.choose_resolution(name, screen.size, scale, resolution))
            return {"the skin does not load or does not fit the screen"};
        scale_ = scale;
        for (const auto& [kind, controls] : forms)
            check_form(skin, kind, controls, screen, faults);
        return faults;
    }

    // `panel`: the size of the panel a template form is laid out in (none for a form).
    void check_form(ui::PropertiesImpl& skin, const std::u16string& kind, const Controls& controls,
                    const Screen& screen, std::vector<std::string>& faults, Point panel = {}) {
        if (!skin.choose_form(kind)) {
            faults.push_back("no form " + narrow(kind) + " fits");
            return;
        }
        Point size{};
        const std::uint32_t form = skin.find_form_node(kind);
        if (screen.smartphone && !skin.read_point(form, u"SizeNoButtons", size))
            faults.push_back("form " + narrow(kind) + " has no SizeNoButtons");
        Point design{};
        skin.read_point(form, u"Size", design);
        layout_ = Layout{design, panel == Point{} ? design : panel, screen.smartphone};
        // A main form smaller than the work area leaves the rest of the screen to the desktop.
        const Point work = ui::work_area_size(screen.size, screen.dpi, screen.smartphone);
        if (fills_work_area_ && panel == Point{} && (design.x < work.x || design.y < work.y))
            faults.push_back("form " + narrow(kind) + " is " + text_of(design) +
                             ", too small for the work area " + text_of(work));
        std::vector<std::tuple<std::u16string, std::u16string, Point>> templates;
        for (const std::u16string& control : controls) {
            if (!skin.find_control_node(kind, control)) {
                faults.push_back("form " + narrow(kind) + " has no control " + narrow(control));
                continue;
            }
            const std::uint32_t node = skin.find_element(kind, control);
            check_texts(skin, node, kind + u"/" + control, faults);
            check_geometry(skin, node, control, kind + u"/" + control, faults);
            check_placement(skin, node, control, kind + u"/" + control, faults);
            check_globals(skin, node, kind + u"/" + control, faults);
            const auto pictures = kPictures.find(control);
            for (const std::u16string& picture :
                 pictures == kPictures.end() ? std::vector<std::u16string>{} : pictures->second) {
                ui::PictureRef out;
                if (!skin.read_picture(node, picture, out))
                    faults.push_back(narrow(kind + u"/" + control) + " has no picture " +
                                     narrow(picture));
            }
            std::u16string form_template;
            if (kPanelControls.count(control) &&
                !skin.read_string(node, u"FormTemplate", form_template))
                faults.push_back(narrow(kind + u"/" + control) + " has no FormTemplate");
            else if (kPanelControls.count(control))
                templates.emplace_back(control, form_template, placed(skin, node).size);
        }
        check_labels_on_cards(skin, kind, controls, faults);
        const std::set<std::u16string> own_popups = std::exchange(popups, {});
        // Template forms are chosen after the controls were read: a choice replaces the cache.
        for (const auto& [name, form_template, area] : templates)
            check_form(skin, form_template, kPanelControls.at(name), screen, faults, area);
        for (const std::u16string& popup : own_popups) {
            const std::string where = "popup form " + narrow(popup);
            Point popup_size{};
            if (!skin.choose_form(popup) ||
                !skin.read_point(skin.find_form_node(popup), u"Size", popup_size) ||
                popup_size.x <= 0 || popup_size.y <= 0)
                faults.push_back(where + " has no size");
        }
    }

    // Lines a text takes when each line holds `width` pixels: words go whole to the next line.
    static int lines_needed(const ui::FontHandle& font, const std::u16string& text, int width) {
        int lines = 1;
        std::u16string line;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find(u' ', start);
            if (end == std::u16string::npos)
                end = text.size();
            const std::u16string word = text.substr(start, end - start);
            const std::u16string longer = line.empty() ? word : line + u" " + word;
            if (!line.empty() && font.measure_text(longer).x > width) {
                ++lines;
                line = word;
            } else {
                line = longer;
            }
            if (font.measure_text(line).x > width)
                return 1000; // one word wider than a line
            start = end + 1;
        }
        return lines;
    }

    struct Rect {
        Point position;
        Point size;
    };

    static std::string text_of(Point p) { return std::to_string(p.x) + "x" + std::to_string(p.y); }

    // The control's place once its container is laid out, by the anchoring rule the device uses.
    Rect placed(ui::PropertiesImpl& skin, std::uint32_t node) const {
        Point position{}, size{};
        skin.read_point(node, u"Position", position);
        skin.read_point(node, u"Size", size);
        auto axis = [&](const char16_t* anchor, int Point::*c) {
            std::u16string mode;
            skin.read_string(node, anchor, mode);
            return ui::anchor_axis(ui::anchor_mode_by_name(mode), 0, layout_.actual.*c,
                                   layout_.design.*c, position.*c, size.*c);
        };
        const ui::AxisPlacement x = axis(u"AnchorX", &Point::x);
        const ui::AxisPlacement y = axis(u"AnchorY", &Point::y);
        return {{x.position, y.position}, {x.extent, y.extent}};
    }

    // Inside its page: a control past the page's edge runs under the menu bar or off the screen.
    // A picture drawn at its own size (not stretched) in a smaller control is cut; so is the
    // button part of a composite control (a combo's), as wide as "ButtonWidth" and as high as
    // the control.
    void check_placement(ui::PropertiesImpl& skin, std::uint32_t node,
                         const std::u16string& control, const std::u16string& where,
                         std::vector<std::string>& faults) {
        if (kUnsized.count(control))
            return;
        const Rect rect = placed(skin, node);
        if (rect.position.x < 0 || rect.position.y < 0 ||
            rect.position.x + rect.size.x > layout_.actual.x ||
            rect.position.y + rect.size.y > layout_.actual.y)
            faults.push_back(narrow(where) + " at " + text_of(rect.position) + " of " +
                             text_of(rect.size) + " leaves its page of " + text_of(layout_.actual));
        check_pictures_fit(skin, node, rect.size, where, faults);
        std::u16string button;
        std::int32_t button_width = 0;
        if (skin.read_string(node, u"ButtonKind", button) &&
            skin.read_integer(node, u"ButtonWidth", button_width) && skin.find_global_node(button))
            check_pictures_fit(skin, skin.find_element(u"", button),
                               {button_width * scale_, rect.size.y}, where + u"'s button " + button,
                               faults);
    }

    void check_pictures_fit(ui::PropertiesImpl& skin, std::uint32_t node, Point area,
                            const std::u16string& where, std::vector<std::string>& faults) {
        for (const std::u16string& name : kStatePictures) {
            ui::PictureRef picture;
            if (!skin.read_picture(node, name, picture) || picture.stretch())
                continue;
            const Point size = picture.size();
            if (size.x > area.x || size.y > area.y) {
                faults.push_back(narrow(where) + " draws its " + narrow(name) + " picture of " +
                                 text_of(size) + " cut to " + text_of(area));
                return; // its other states are alike
            }
        }
    }

    // A check drawn as a card (its picture stretches to the row) with a label of its own
    // ("labX" beside "chkX") carries the label on its card: one row, one card. A check that is
    // a mark alone (its picture kept at its size) has its label beside it.
    void check_labels_on_cards(ui::PropertiesImpl& skin, const std::u16string& kind,
                               const Controls& controls, std::vector<std::string>& faults) {
        for (const std::u16string& label : controls) {
            if (!label.starts_with(u"lab"))
                continue;
            const std::u16string check = u"chk" + label.substr(3);
            if (std::find(controls.begin(), controls.end(), check) == controls.end() ||
                !skin.find_control_node(kind, check) || !skin.find_control_node(kind, label))
                continue;
            const std::uint32_t check_node = skin.find_element(kind, check);
            ui::PictureRef card;
            if (!skin.read_picture(check_node, u"Normal", card) || !card.stretch())
                continue;
            const Rect outer = placed(skin, check_node);
            const Rect inner = placed(skin, skin.find_element(kind, label));
            if (inner.position.x < outer.position.x || inner.position.y < outer.position.y ||
                inner.position.x + inner.size.x > outer.position.x + outer.size.x ||
                inner.position.y + inner.size.y > outer.position.y + outer.size.y)
                faults.push_back(narrow(kind + u"/" + label) + " lies off the card of " +
                                 narrow(check) + " (" + text_of(inner.position) + " of " +
                                 text_of(inner.size) + " beside " + text_of(outer.position) +
                                 " of " + text_of(outer.size) + ")");
        }
    }

    // The control has a size; the texts it shows fit its frame, on as many lines as it wraps to.
    // On Smartphone the buttons and checks that become menu items show no text of their own.
    void check_geometry(ui::PropertiesImpl& skin, std::uint32_t node, const std::u16string& control,
                        const std::u16string& where, std::vector<std::string>& faults) {
        Point size{};
        if (!kUnsized.count(control) &&
            (!skin.read_point(node, u"Size", size) || size.x <= 0 || size.y <= 0)) {
            faults.push_back(narrow(where) + " has no size");
            return;
        }
        size = placed(skin, node).size;
        std::u16string list;
        if (skin.read_string(node, u"ListKind", list)) {
            Point list_size{};
            if (!skin.read_point(skin.find_element(u"", list), u"Size", list_size) ||
                list_size.x <= 0 || list_size.y <= 0)
                faults.push_back(narrow(where) + "'s popup list " + narrow(list) + " has no size");
        }
        std::u16string popup;
        if (skin.read_string(node, u"DropdownForm", popup))
            popups.insert(popup);

        std::u16string action;
        skin.read_string(node, u"Action", action);
        const bool menu_item = (control.starts_with(u"btn") || control.starts_with(u"chk")) &&
                               action != u"BUTTON_NO_MENU";
        if (layout_.smartphone && menu_item)
            return;
        std::vector<std::u16string> texts;
        for (const char16_t* property : {u"Text", u"CheckedText"}) {
            std::u16string key;
            if (skin.read_string(node, property, key))
                texts.push_back(language_.get_or(key, key));
        }
        const auto shown = kShownTexts.find(control);
        if (shown != kShownTexts.end())
            for (const std::u16string& key : shown->second)
                texts.push_back(key[0] == u'=' ? key.substr(1) : language_.get_or(key, key));
        ui::FontHandle font;
        if (texts.empty() || !skin.read_font(node, u"Normal", font))
            return;
        Point border_min{}, border_max{};
        skin.read_point(node, u"BorderMin", border_min);
        if (!skin.read_point(node, u"BorderMax", border_max))
            border_max = border_min;
        std::int32_t wrap = 0;
        skin.read_integer(node, u"Wrap", wrap);
        const int width = size.x - border_min.x - border_max.x;
        const int line_height = std::max(1, font.measure_text(u"Ag").y);
        const int lines =
            wrap ? std::max(1, (size.y - border_min.y - border_max.y) / line_height) : 1;
        for (const std::u16string& text : texts)
            if (lines_needed(font, text, width) > lines)
                faults.push_back(narrow(where) + " cuts \"" + narrow(text) + "\" (" +
                                 std::to_string(font.measure_text(text).x) + " px on " +
                                 std::to_string(lines) + " line(s) of " + std::to_string(width) +
                                 " px)");
    }

    void check_texts(ui::PropertiesImpl& skin, std::uint32_t node, const std::u16string& where,
                     std::vector<std::string>& faults) {
        for (const char16_t* property : {u"Text", u"CheckedText"}) {
            std::u16string key;
            if (skin.read_string(node, property, key) && language_.get_or(key, u"").empty())
                faults.push_back(narrow(where) + " shows \"" + narrow(key) +
                                 "\", which the language file lacks");
        }
    }

    void check_globals(ui::PropertiesImpl& skin, std::uint32_t node, const std::u16string& where,
                       std::vector<std::string>& faults) {
        for (const std::u16string& property : kGlobalNames) {
            std::u16string global;
            if (!skin.read_string(node, property, global))
                continue;
            if (!skin.find_global_node(global)) {
                faults.push_back(narrow(where) + " names the missing element " + narrow(global));
                continue;
            }
            // A global element may name further parts (a list's scroll bar, its arrows).
            check_globals(skin, skin.find_element(u"", global), global, faults);
        }
    }

    test_support::TempDeviceRoot root_;
    liba::StringTable language_;
    int scale_ = 1;
    bool fills_work_area_ = false;
    // Popup forms named by the controls of the form being checked.
    std::set<std::u16string> popups;
    // The form being checked: its design size and the size it is laid out at.
    struct Layout {
        Point design;
        Point actual;
        bool smartphone = false;
    } layout_;
};

TEST_F(DefaultSkins, MainSkinHoldsEveryLookupOnEveryScreen) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        const auto faults =
            missing(u"\\Program Files\\Zarni\\Talkmesh\\skins\\default\\default.skin",
                    u"Talkmesh_1.0", kMainForms, screen, true);
        for (const std::string& fault : faults)
            ADD_FAILURE() << fault;
    }
}

TEST_F(DefaultSkins, TodaySkinHoldsEveryLookupOnEveryScreen) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        const auto faults =
            missing(u"\\Program Files\\Zarni\\Talkmesh\\skins\\Today Default\\Today Default.skin",
                    u"TalkmeshToday_1.0", kTodayForms, screen, false);
        for (const std::string& fault : faults)
            ADD_FAILURE() << fault;
    }
}

TEST_F(DefaultSkins, LanguageFileHoldsEveryMessageOfThePrograms) {
    for (const std::u16string& key : kKeys)
        EXPECT_FALSE(language_.get_or(key, u"").empty()) << narrow(key);
}

TEST_F(DefaultSkins, SoundsOfTheRecognitionLieBesideTheSkin) {
    for (const char* sound : {"start.wav", "right.wav", "wrong.wav"})
        EXPECT_GT(
            fs::file_size(root_.host_path("\\Program Files\\Zarni\\Talkmesh\\skins\\default\\") +
                          sound),
            44u)
            << sound;
}

TEST_F(DefaultSkins, DumpedSkinsCompileToTheSameBytes) {
    for (const char* skin :
         {"skins/default/default.skin", "skins/Today Default/Today Default.skin"}) {
        SCOPED_TRACE(skin);
        std::vector<std::uint8_t> built, again;
        std::string error;
        ASSERT_TRUE(skin_tools::read_host_file(std::string(TALKMESH_BUILT_ASSETS) + "/" + skin,
                                               built, error))
            << error;
        skin_tools::SkinSource source, reread;
        ASSERT_TRUE(skin_tools::decompile_skin(built, source, error)) << error;
        ASSERT_TRUE(skin_tools::parse_skin_xml(skin_tools::write_skin_xml(source), reread, error))
            << error;
        ASSERT_TRUE(skin_tools::compile_skin(reread, again, error)) << error;
        EXPECT_EQ(again, built);
    }
}

} // namespace
