/*
 * Turns the text devicectl prints into window records, and builds on them a device whose shell is
 * up and a tap on a Start menu entry. The row to tap is worked out from the shortcut folders, not
 * read off the screen, so the sorting here has to match the menu's. Windows are listed afresh at
 * each poll; nothing is kept between calls.
 */
#include "tests/device/shell_windows.h"

#include "platform/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>
#include <thread>

namespace device_test {

std::vector<Listed> windows() {
    std::vector<Listed> list;
    std::istringstream lines(devicectl({"windows"}).out);
    std::string line;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Listed w;
        std::string hwnd, visible, foreground;
        words >> hwnd >> w.pid >> visible >> foreground >> w.class_name;
        w.foreground = foreground == "yes";
        // The title may hold spaces, so it is the rest of the line once the padding is dropped; a
        // window without one keeps the empty default.
        std::getline(words >> std::ws, w.title);
        list.push_back(w);
    }
    return list;
}

// The Start menu's entries as it lists them: the shortcuts of its two folders, by name whatever
// the case.
namespace {

std::vector<std::string> start_menu_entries() {
    std::vector<std::string> names;
    for (const char16_t* folder :
         {u"\\Windows\\Start Menu\\*.lnk", u"\\Windows\\Start Menu\\Programs\\*.lnk"}) {
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(folder, &data);
        // A folder without shortcuts adds nothing, and the other one still counts.
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            std::string name(data.cFileName,
                             data.cFileName + std::char_traits<char16_t>::length(data.cFileName));
            // The search pattern ensures the four characters cut off: "Tap pad.lnk" becomes "Tap
            // pad".
            names.push_back(name.substr(0, name.size() - 4));
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    auto lower = [](std::string text) {
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    return names;
}

} // namespace

int start_menu_row(const std::string& name) {
    const std::vector<std::string> entries = start_menu_entries();
    const auto at = std::find(entries.begin(), entries.end(), name);
    EXPECT_NE(at, entries.end()) << "no Start-menu entry " << name;
    return at == entries.end() ? -1 : int(at - entries.begin());
}

void tap_start_menu_entry(const std::string& name) {
    // Row 0 is tapped at y = 42 and row 2 at y = 90, the middle of each row.
    const int row = start_menu_row(name);
    ASSERT_GE(row, 0);
    ASSERT_EQ(devicectl({"tap", "10", "10"}).exit_code, 0);
    // The second tap must wait for the menu, or it could land on the window beneath.
    ASSERT_TRUE(eventually([] {
        for (const Listed& w : windows())
            if (w.foreground)
                return w.class_name == "StartMenuWindow";
        return false;
    }));
    // Rows of 24 dots from 4 dots under the title strip.
    ASSERT_EQ(devicectl({"tap", "60", std::to_string(26 + 4 + 24 * row + 12)}).exit_code, 0);
}

// A fatal failure leaves only this function, so a caller that must not go on has to check for it.
void start_with_shell(std::optional<RunningDevice>& device, std::vector<std::string> options) {
    if (device) {
        EXPECT_EQ(device->stop(), 0);
    }
    device.reset();
    options.push_back("--shell");
    options.push_back("on");
    device.emplace(options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<Listed> list = windows();
        // Topmost comes first, so the last window is the bottom one. The size test also keeps
        // back() off an empty list.
        if (list.size() >= 3 && list.back().class_name == "DesktopExplorerWindow")
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "the shell's windows did not appear";
}

} // namespace device_test
