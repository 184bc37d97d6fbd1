#pragma once
// Buttons on the test form, run as one of the three kinds of handheld, with coloured state
// pictures and the soft keys their form's menu builds.
#include "tests/ui/controls/control_fixture.h"
#include "tests/ui/controls/skin_pictures.h"
#include "ui/controls/buttons/button_platform.h"
#include "ui/menus/menu_item.h"

#include <string>
#include <vector>

namespace buttons_test {

using namespace controls_test;

struct Profile {
    const char* name;
    ui::ButtonPlatform platform;
};

inline const Profile kPocketPC2003{"PocketPC2003", {false, false}};
inline const Profile kPocketPC{"PocketPC", {false, true}};
inline const Profile kSmartphone{"Smartphone", {true, true}};
inline const Profile kProfiles[] = {kPocketPC2003, kPocketPC, kSmartphone};

class ButtonFixture : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        use(kPocketPC2003);
        source.pictures = {u"red", u"green", u"blue", u"yellow", u"holed"};
        root.write_picture("\\skins\\default\\red.bmp", {"R"});
        root.write_picture("\\skins\\default\\green.bmp", {"G"});
        root.write_picture("\\skins\\default\\blue.bmp", {"B"});
        root.write_picture("\\skins\\default\\yellow.bmp", {"Y"});
        // Yellow whose left half lets the pen through.
        root.write_picture("\\skins\\default\\holed.bmp", {"YY"});
        root.write_picture("\\skins\\default\\holed_1.bmp", {".W"});
    }
    void TearDown() override {
        ControlFixture::TearDown();
        ui::set_button_platform(nullptr);
    }

    // Behaviours made from now on are those of the profile.
    void use(const Profile& profile) {
        platform_ = profile.platform;
        ui::set_button_platform(&platform_);
    }

    // A node of FormTest at (x, 0), 4 x 2, with the given strings.
    skin_tools::Element& node(const std::u16string& name, int x,
                              std::vector<std::pair<std::u16string, std::u16string>> strings = {}) {
        skin_tools::Element& e = add(placed(name, {x, 0}, {4, 2}));
        e.strings = std::move(strings);
        return e;
    }

    std::vector<std::string> painted(Point size) {
        paint_test::BackBuffer buffer(size.x, size.y);
        buffer.fill(paint_test::kBlack);
        ui::Canvas canvas(buffer.dc(), {0, 0}, size);
        form->paint(canvas, {0, 0}, size);
        return buffer.picture();
    }

    // "text[id]" with children in brackets; "-" marks a greyed item, "*" a checked one.
    static std::string shown(const ui::MenuItem& item) {
        std::string s = narrow(item.text) + "[" + narrow(item.id) + "]";
        if (!item.enabled)
            s += "-";
        if (item.checked)
            s += "*";
        if (!item.children.empty()) {
            s += "(";
            for (int i = 0; i < item.children.count(); ++i)
                s += (i ? "," : "") + shown(item.children[i]);
            s += ")";
        }
        return s;
    }
    std::string left_key() {
        ui::MenuItem key(u"#FakeId#", u"");
        form->menu().build_left_soft_key(key);
        return shown(key);
    }
    std::string right_key() {
        ui::MenuItem key(u"#FakeId#", u"");
        form->menu().build_right_soft_key(key);
        return shown(key);
    }

private:
    ui::ButtonPlatform platform_;
};

} // namespace buttons_test
