// Properties over a compiled skin: compile -> load -> look up, the form choice, translation,
// refusing broken skins, and the reports that end the process.
#include "foundation/log.h"
#include "foundation/text.h"
#include "tests/support/fatal_report_log.h"
#include "tests/ui/draw/paint_fixture.h"
#include "tests/ui/skin/skin_image.h"
#include "tools/skin/skin_source.h"
#include "ui/draw/bitmap_rep.h"
#include "ui/skin/properties.h"

namespace {

using namespace paint_test;
using skin_tools::Element;
using skin_tools::Form;
using skin_tools::SkinSource;
using ui::Point;
using ui::Properties;

// Compiles a small skin from an in-memory description, writes it and its picture under a device
// root, and checks what Properties answers for it. sample_source() gives the description and
// install() writes it, so install() has to run before a Properties is built on kSkinPath. Lookups
// then go by form kind, control and property, where the kind is the form name up to its dot. Other
// tests write language files, register listeners or damage the skin, and the last one runs each
// fatal call in a child process and reads the report it left.
const std::u16string kSkinPath = u"\\skins\\default\\default.skin";

Element element(const std::u16string& name) {
    Element e;
    e.name = name;
    return e;
}

// Size is the point compared with the work area when a form is chosen, so a form built here with
// 240 x 294 is passed over on a 240 x 268 area.
Form form(const std::u16string& name, std::int16_t w, std::int16_t h) {
    Form f;
    f.name = name;
    f.points.push_back({u"Size", {w, h}});
    return f;
}

// Two variants of the kind FormMain carry the same control and differ only in height and Marker,
// so a test can tell from Marker which one was chosen.
SkinSource sample_source() {
    SkinSource s;
    s.name = u"Talkmesh_1.0";
    s.resolutions = {{240, 320}};
    s.pictures = {u"button"};
    s.fonts = {u"9 1 0 0 Tahoma"};
    Form small = form(u"FormMain.small", 240, 268);
    Form tall = form(u"FormMain.tall", 240, 294);
    for (Form* f : {&small, &tall}) {
        Element ok = element(u"btnOk");
        ok.integers = {{u"Height", 20}};
        ok.points = {{u"Position", {3, 4}}};
        ok.strings = {{u"Caption", u"ok_caption"}, {u"Cursor", u"HAND"}};
        ok.colors = {{u"TextColor", {1, 2, 3, 4}}};
        ok.fonts = {{u"Font", u"9 1 0 0 Tahoma"}};
        skin_tools::PictureProperty p;
        p.name = u"Picture";
        p.picture = u"button";
        // Four corner pairs: the third, (3, 3), comes out as inner_max and the fourth, (4, 4), as
        // source_max.
        std::uint16_t points[8] = {0, 0, 1, 1, 3, 3, 4, 4};
        std::copy(points, points + 8, p.points);
        p.stretch = true;
        ok.pictures = {p};
        f->controls.push_back(ok);
        f->autos = {{u"btnOk", u"Auto.Button"}};
    }
    tall.integers = {{u"Marker", 2}};
    small.integers = {{u"Marker", 1}};
    Form full = form(u"FormFull", 240, 320);
    full.integers = {{u"Fullscreen", 1}};
    s.forms = {tall, small, full};
    Element global = element(u"Colors");
    global.colors = {{u"Back", {9, 8, 7, 6}}};
    s.globals = {global};
    return s;
}

class PropertiesTest : public ::testing::Test {
protected:
    DepthRoot root{32};

    void install(const SkinSource& source) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(skin_tools::compile_skin(source, bytes, error)) << error;
        root.write("\\skins\\default\\default.skin", bytes);
        root.write_picture("\\skins\\default\\button.bmp", {"RGBW", "RGBW", "RGBW", "RGBW"});
    }
    void write_language(const std::string& name, const std::string& text) {
        root.write("\\" + name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
};

TEST_F(PropertiesTest, CompiledSkinLooksUpEveryPropertyType) {
    install(sample_source());
    Properties p(kSkinPath, {240, 320}, {240, 294});
    ASSERT_TRUE(p.skin_fits(u"Talkmesh_1.0", {240, 320}));
    EXPECT_EQ(p.scale(), 1);
    EXPECT_EQ(p.get_int(u"FormMain", u"btnOk", u"Height", -1), 20);
    EXPECT_EQ(p.get_int(u"FormMain", u"btnOk", u"Width", -1), -1);
    EXPECT_EQ(p.get_point(u"FormMain", u"btnOk", u"Position", {}), (Point{3, 4}));
    EXPECT_EQ(p.get_color(u"FormMain", u"btnOk", u"TextColor", {}), (ui::Colour{1, 2, 3, 4}));
    EXPECT_EQ(p.get_string(u"FormMain", u"btnOk", u"Caption", u"x"), u"ok_caption");
    EXPECT_EQ(p.get_string(u"FormMain", u"btnOk", u"Missing", u"x"), u"x");
    EXPECT_FALSE(p.get_cursor(u"FormMain", u"btnOk", u"Cursor", {}).is_none());
    ui::PictureRef picture = p.get_picture(u"FormMain", u"btnOk", u"Picture", {});
    ASSERT_NE(picture.bitmap(), nullptr);
    EXPECT_TRUE(picture.bitmap()->has_image());
    EXPECT_EQ(picture.inner_max(), (Point{3, 3}));
    EXPECT_TRUE(picture.stretch());
    EXPECT_FALSE(p.get_font(u"FormMain", u"btnOk", u"Font", {}).empty());
    EXPECT_EQ(p.get_color(u"", u"Colors", u"Back", {}), (ui::Colour{9, 8, 7, 6}));
    // Both names empty gives the default, while an unknown global name ends the process.
    EXPECT_EQ(p.get_int(u"", u"", u"Anything", 5), 5);
    EXPECT_EQ(p.auto_control_count(u"FormMain"), 1);
    EXPECT_EQ(p.auto_control(u"FormMain", 0),
              (std::pair<std::u16string, std::u16string>{u"btnOk", u"Auto.Button"}));
}

TEST_F(PropertiesTest, WidestThenTallestFittingFormWins) {
    install(sample_source());
    {
        // Both variants are 240 wide and fit, so height decides: 294 beats 268 and Marker is 2.
        Properties p(kSkinPath, {240, 320}, {240, 294});
        EXPECT_EQ(p.get_form_int(u"FormMain", u"Marker", 0), 2);
        EXPECT_EQ(p.get_form_point(u"FormMain", u"Size", {}), (Point{240, 294}));
    }
    {
        Properties p(kSkinPath, {240, 320}, {240, 268});
        EXPECT_EQ(p.get_form_int(u"FormMain", u"Marker", 0), 1);
        // Fullscreen forms measure against the screen, not the work area.
        EXPECT_EQ(p.get_form_int(u"FormFull", u"Fullscreen", 0), 1);
    }
}

TEST_F(PropertiesTest, DoubleScreenScalesLengthsButNotDefaults) {
    install(sample_source());
    root.write_picture("\\skins\\default\\button_x2.bmp",
                       {"RRGGBBWW", "RRGGBBWW", "RRGGBBWW", "RRGGBBWW", "RRGGBBWW", "RRGGBBWW",
                        "RRGGBBWW", "RRGGBBWW"});
    // 480 / 240 and 640 / 320 both give 2, and the work area of 588 is twice 294, so the tall
    // variant fits exactly.
    Properties p(kSkinPath, {480, 640}, {480, 588});
    EXPECT_EQ(p.scale(), 2);
    EXPECT_EQ(p.get_scaled_int(u"FormMain", u"btnOk", u"Height", 7), 40);
    // The default is taken as already in screen pixels: 7 stays 7 and does not become 14.
    EXPECT_EQ(p.get_scaled_int(u"FormMain", u"btnOk", u"Nothing", 7), 7);
    EXPECT_EQ(p.get_int(u"FormMain", u"btnOk", u"Height", 7), 20);
    EXPECT_EQ(p.get_point(u"FormMain", u"btnOk", u"Position", {1, 1}), (Point{6, 8}));
    EXPECT_EQ(p.get_picture(u"FormMain", u"btnOk", u"Picture", {}).source_max(), (Point{8, 8}));
}

TEST_F(PropertiesTest, TranslationFallsBackToTheKeyOrTheDefault) {
    write_language("one.lng", "ok_caption=OK\nempty=\n");
    write_language("broken_name_is_missing.lng", "");
    root.remove("\\broken_name_is_missing.lng");
    Properties p;
    EXPECT_EQ(p.translate(u"ok_caption"), u"ok_caption");
    EXPECT_EQ(p.translate(u"ok_caption", u"Fallback"), u"Fallback");
    ASSERT_TRUE(p.load_language(u"\\one.lng"));
    EXPECT_EQ(p.translate(u"ok_caption"), u"OK");
    // A key that is present with no text counts as translated, so the fallback is not used.
    EXPECT_EQ(p.translate(u"empty", u"Fallback"), u"");
    EXPECT_EQ(p.translate(u"absent"), u"absent");
    // A failed load keeps the first language.
    EXPECT_FALSE(p.load_language(u"\\broken_name_is_missing.lng"));
    EXPECT_EQ(p.translate(u"ok_caption"), u"OK");
    EXPECT_EQ(p.language_path(), u"\\one.lng");
}

TEST_F(PropertiesTest, SkinStringsAreTranslated) {
    install(sample_source());
    write_language("one.lng", "ok_caption=OK\n");
    Properties p(kSkinPath, {240, 320}, {240, 294});
    p.load_language(u"\\one.lng");
    EXPECT_EQ(p.get_string(u"FormMain", u"btnOk", u"Caption", u""), u"OK");
}

// Counts the notifications it gets; during runs inside one, which lets a test change the listener
// list while it is being walked.
struct CountingListener : ui::SkinListener {
    int reloads = 0;
    std::function<void()> during;
    void reload_from_skin() override {
        ++reloads;
        // An empty std::function throws when called, so tests that leave during unset need this
        // check.
        if (during)
            during();
    }
};

TEST_F(PropertiesTest, InvalidSkinIsRefusedAndTheOldOneStays) {
    install(sample_source());
    Properties p(kSkinPath, {240, 320}, {240, 294});
    CountingListener listener;
    // Properties keeps the address, so the listener has to live through the loads below. It is
    // added after the constructor, so the first load is not counted.
    p.add_listener(&listener);
    root.write("\\skins\\bad\\default.skin", std::vector<std::uint8_t>(539, 0));
    EXPECT_FALSE(p.load_skin(u"\\skins\\bad\\default.skin", {240, 320}, {240, 294}));
    EXPECT_EQ(listener.reloads, 0);
    EXPECT_EQ(p.skin_path(), kSkinPath);
    EXPECT_EQ(p.get_int(u"FormMain", u"btnOk", u"Height", -1), 20);
    EXPECT_TRUE(p.load_skin(kSkinPath, {240, 320}, {240, 294}));
    EXPECT_EQ(listener.reloads, 1);
}

TEST_F(PropertiesTest, ListenersMayLeaveWhileReloading) {
    write_language("one.lng", "a=b\n");
    Properties p, other;
    CountingListener first, second, elsewhere;
    // first is notified before second, so second is taken off the list after the walk has begun
    // but before its turn, and must not be called.
    first.during = [&] { p.remove_listener(&second); };
    p.add_listener(&first);
    p.add_listener(&second);
    other.add_listener(&elsewhere);
    ASSERT_TRUE(p.load_language(u"\\one.lng"));
    EXPECT_EQ(first.reloads, 1);
    EXPECT_EQ(second.reloads, 0);
    EXPECT_EQ(elsewhere.reloads, 0);
}

TEST_F(PropertiesTest, MissingOrEscapingPictureInvalidatesTheSkin) {
    for (const std::u16string name : {u"absent", u"..\\button", u"\\skins\\default\\button",
                                      u"%windows%\\button", u"sub/../../button"}) {
        SCOPED_TRACE(liba::narrow(name));
        SkinSource s = sample_source();
        // The forms refer to the picture "button", which is about to leave the list, and the
        // compiler refuses unlisted pictures.
        s.forms.clear();
        s.pictures = {name};
        std::vector<std::uint8_t> bytes;
        std::string error;
        // The compiler refuses names that escape, so the file is made by hand from a good one.
        SkinSource plain = s;
        // "absent" does not escape, so it compiles; the header then holds counts of one picture
        // and one font, which the hand-made list has to match.
        plain.pictures = {u"absent"};
        ASSERT_TRUE(skin_tools::compile_skin(plain, bytes, error)) << error;
        std::uint32_t list = 0;
        ui::SkinBytes(bytes).u32(ui::skin::kStringListField, list);
        // Cuts the file where the string list starts, so that new texts can take its place.
        bytes.resize(list);
        for (char16_t c : name) {
            bytes.push_back(std::uint8_t(c));
            bytes.push_back(std::uint8_t(c >> 8));
        }
        // The first two zeros end the picture name; '9' with its own terminator is the one font
        // text the header still promises.
        bytes.insert(bytes.end(), {0, 0, '9', 0, 0, 0});
        root.write("\\skins\\default\\default.skin", bytes);
        // "..\button" and "sub/../../button" both lead to this file, so their refusal cannot come
        // from a missing picture.
        root.write_picture("\\skins\\button.bmp", {"R"});
        Properties p(kSkinPath, {240, 320}, {240, 294});
        EXPECT_FALSE(p.skin_fits(u"Talkmesh_1.0", {240, 320}));
    }
}

TEST_F(PropertiesTest, SkinFitsOnZeroScreenWhenDevicesSuit) {
    install(sample_source());
    Properties p(kSkinPath, {240, 320}, {240, 294});
    // A zero screen drops the resolution test, but the name must still match.
    EXPECT_TRUE(p.skin_fits(u"Talkmesh_1.0", {0, 0}));
    EXPECT_FALSE(p.skin_fits(u"TalkmeshToday_1.0", {0, 0}));
    EXPECT_FALSE(Properties().skin_fits(u"", {0, 0}));
}

using PropertiesDeathTest = PropertiesTest;

// Each broken installation ends the process with the report that names what is missing.
TEST_F(PropertiesDeathTest, BrokenInstallationsEndTheProcessWithAReport) {
    install(sample_source());
    // EXPECT_EXIT runs its statement in a child process whose memory is lost to this one, so the
    // report has to come back through the log set up on the device root.
    test_support::FatalReportLog log(root.root());
    const std::string skin = "Gluck: Skin file {\\skins\\default\\default.skin}";
    struct Case {
        const char* what;
        ui::Point work_area;
        std::function<void(Properties&)> call;
        std::vector<std::string> report; // the beginning, then parts in any order
        const char* place;
    };
    // In the list of forms "+" marks those of the kind asked for and "-" the rest, so FormNone
    // gives "-" throughout. With a 200 x 200 area neither FormMain variant fits: get_form_int()
    // then reports a missing form, while get_int() on btnOk reports a missing control.
    const Case cases[] = {
        {"no control",
         {240, 294},
         [](Properties& p) { p.get_int(u"FormMain", u"btnMissing", u"Height", 0); },
         {skin + " form {FormMain} has no control {btnMissing}"},
         "report_no_control"},
        {"no global element",
         {240, 294},
         [](Properties& p) { p.get_int(u"", u"NoSuchGlobal", u"Height", 0); },
         {skin + " has no kind {NoSuchGlobal}"},
         "report_no_form"},
        {"no form of the kind",
         {240, 294},
         [](Properties& p) { p.get_form_int(u"FormNone", u"Size", 0); },
         {skin + " has no form {FormNone} for workarea_size=240 294. list of all forms:\n",
          "-FormMain.tall\n", "-FormMain.small\n", "-FormFull\n"},
         "report_no_form"},
        {"no form of the kind fits the work area",
         {200, 200},
         [](Properties& p) { p.get_form_int(u"FormMain", u"Marker", 0); },
         {skin + " has no form {FormMain} for workarea_size=200 200. list of all forms:\n",
          "+FormMain.tall Size=240 294 Devices= good_for_device\n",
          "+FormMain.small Size=240 268 Devices= good_for_device\n", "-FormFull\n"},
         "report_no_form"},
        {"a control of a kind that no form fits is a missing control",
         {200, 200},
         [](Properties& p) { p.get_int(u"FormMain", u"btnOk", u"Height", 0); },
         {skin + " form {FormMain} has no control {btnOk}"},
         "report_no_control"},
        {"automatic control past the end",
         {240, 294},
         [](Properties& p) { p.auto_control(u"FormMain", 1); },
         {skin + " form {FormMain} has no automatic control 1"},
         "auto_control"},
        {"automatic control before the start",
         {240, 294},
         [](Properties& p) { p.auto_control(u"FormMain", -1); },
         {skin + " form {FormMain} has no automatic control -1"},
         "auto_control"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                Properties p(kSkinPath, {240, 320}, c.work_area);
                c.call(p);
            },
            testing::ExitedWithCode(os::kGluckExitCode), "");
        const std::string report = log.last_report();
        // rfind() from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(report.rfind(c.report[0], 0), 0u) << report;
        for (std::size_t i = 1; i < c.report.size(); ++i)
            EXPECT_NE(report.find(c.report[i]), std::string::npos) << c.report[i] << report;
        const std::string place = std::string(" @ ") + c.place;
        // The sizes are compared first because the subtraction would wrap round for a report
        // shorter than place.
        EXPECT_TRUE(report.size() >= place.size() &&
                    report.compare(report.size() - place.size(), place.size(), place) == 0)
            << report;
    }
    // No path was ever given, so the braces in the report are empty, and the missing skin is
    // reported rather than the missing form.
    EXPECT_EXIT(Properties().get_int(u"F", u"c", u"x", 0),
                testing::ExitedWithCode(os::kGluckExitCode), "");
    EXPECT_EQ(log.last_report(), "Gluck: Skin file {} was invalid, but no check_version "
                                 "performed @ report_no_skin");
}

} // namespace
