// The language and the screen's orientation as a person changes them: the test language chosen on
// the settings page changes every page and the Today item at once; after a turn of the screen
// every page is laid out for the new orientation.
#include "tests/device/screen_picture.h"
#include "tests/device/started_programs.h"
#include "tests/system/system_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace system_test {
namespace {

using namespace device_test;

// Where a page's buttons are in each orientation of a 240x320 Pocket PC with the shell.
struct Layout {
    int width, height;
    int commands_x, commands_y, settings_x, settings_y, recognize_x, recognize_y;
};
constexpr Layout kPortrait{240, 320, 70, 265, 180, 265, 120, 167};
constexpr Layout kLandscape{320, 240, 80, 185, 240, 185, 240, 80};

// The Today item's row.
Picture today_item() {
    Picture shot = screenshot();
    blank(shot, 0, 0, shot.width, 26);
    blank(shot, 0, 66, shot.width, shot.height - 66);
    return shot;
}

class LanguageRotationSystem : public SystemScenario {
protected:
    void go_to_today() {
        act({"tap", "215", "12"});
        ASSERT_TRUE(wait_for([] { return in_front("DesktopExplorerWindow"); }));
    }
    void back_to_talkmesh() {
        act({"run", "\\Windows\\Start Menu\\Programs\\Talkmesh.lnk"});
        ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));
    }
    // Every page once, each filling the screen as it is turned and each a picture of its own.
    void every_page(const Layout& at) {
        std::vector<Picture> pages;
        const auto take = [&](const std::string& page) {
            pages.push_back(screenshot());
            EXPECT_EQ(pages.back().width, at.width) << page;
            EXPECT_EQ(pages.back().height, at.height) << page;
        };
        take("main");
        for (const auto& [x, y, page] : {std::tuple{at.commands_x, at.commands_y, "commands"},
                                         std::tuple{at.settings_x, at.settings_y, "settings"}}) {
            act({"tap", std::to_string(x), std::to_string(y)});
            take(page);
            act({"key", "soft1"});
        }
        act({"tap", std::to_string(at.recognize_x), std::to_string(at.recognize_y)});
        EXPECT_TRUE(wait_for(recording));
        take("recognition");
        EXPECT_TRUE(next_line("RecognizingPanel::finish execute=no\n"));
        for (std::size_t i = 0; i < pages.size(); ++i)
            for (std::size_t j = i + 1; j < pages.size(); ++j)
                EXPECT_GT(differing(pages[i], pages[j]), 0) << "pages " << i << " and " << j;
    }
};

TEST_F(LanguageRotationSystem, TheTestLanguageChangesPagesAndTodayItemAndPagesFollowTheRotation) {
    std::filesystem::copy_file(std::string(TALKMESH_TEST_LANGUAGES) + "/Deutsch.lng",
                               host(std::string(kFolder) + "Deutsch.lng"));
    start_device({}, true);
    open_from_start_menu();
    const Picture english_main = screenshot();
    go_to_today();
    const Picture english_item = today_item();
    back_to_talkmesh();

    // Settings -> the language list -> Deutsch, then back to the main page.
    act({"tap", "180", "265"});
    act({"sync"});
    act({"tap", "222", "236"});
    act({"sync"});
    act({"tap", "120", "147"});
    act({"sync"});
    act({"key", "soft1"});
    ASSERT_TRUE(wait_for([&] { return differing(screenshot(), english_main) > 0; }))
        << "the main page kept its texts";
    go_to_today();
    ASSERT_TRUE(wait_for([&] { return differing(today_item(), english_item) > 0; }))
        << "the Today item kept its texts";
    back_to_talkmesh();

    every_page(kPortrait);
    act({"rotate"});
    act({"sync"});
    every_page(kLandscape);
}

} // namespace
} // namespace system_test
