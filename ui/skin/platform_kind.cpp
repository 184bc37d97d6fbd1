/*
 * Asks the system which kind of device it runs on and derives from that, the screen size and the
 * dpi how much room forms get. The two cached answers are built from the uncached ask functions,
 * and the work area follows from the title-bar height, so a changed height moves both origin and
 * size.
 */
#include "ui/skin/platform_kind.h"

#include "foundation/log.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "ui/draw/display_info.h"

#include <cctype>

namespace ui {

bool ask_is_smartphone(std::u16string* platform_text) {
    WCHAR buffer[200] = {};
    // A failed call leaves an empty text, which then counts as not a Smartphone.
    if (!SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof buffer, buffer, 0))
        buffer[0] = 0;
    std::u16string text(buffer);
    if (platform_text)
        *platform_text = text;
    std::u16string lower;
    for (char16_t c : text)
        lower += c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    return lower == u"smartphone";
}

bool ask_is_wm5_or_later(bool smartphone) {
    if (smartphone)
        return true;
    OSVERSIONINFOW info{};
    // GetVersionExW fails unless the structure's size is set first.
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExW(&info) && info.dwMajorVersion > 4;
}

bool is_smartphone() {
    // The static's initialiser runs once, so the log line also appears once.
    static const bool smartphone = [] {
        std::u16string text;
        bool answer = ask_is_smartphone(&text);
        os::log_stream() << u"static_capability_is_smartphone=" << text << u"\n";
        return answer;
    }();
    return smartphone;
}

bool is_wm5_or_later() {
    static const bool wm5 = ask_is_wm5_or_later(is_smartphone());
    return wm5;
}

int title_bar_height(Point screen, int dpi, bool smartphone) {
    if (smartphone) {
        switch (screen.x) {
        case 176:
            return 20;
        case 240:
        case 320:
        case 400:
            return 27;
        case 352:
            return 40;
        case 480:
        case 640:
        case 800:
            return 54;
        // An unlisted width gives no bar, so the work area becomes the whole screen.
        default:
            return 0;
        }
    }
    if (dpi < 128)
        return 26;
    if (dpi < 192)
        return 35;
    return 52;
}

Point work_area_size(Point screen, int dpi, bool smartphone) {
    int bar = title_bar_height(screen, dpi, smartphone);
    // One bar height goes to the title and one to the menu: a 240x320 Pocket PC screen at 96 dpi
    // leaves 320 - 2 * 26 = 268 rows.
    return {screen.x, screen.y - 2 * bar};
}

void work_area(Point& origin, Point& size, bool input_panel_rule, bool smartphone) {
    DisplayInfo display;
    const Point screen{display.width, display.height};
    const int bar = title_bar_height(screen, display.dpi, smartphone);
    origin = {0, bar};
    size = work_area_size(screen, display.dpi, smartphone);
    if (!input_panel_rule || smartphone)
        return;
    SIPINFO info{};
    info.cbSize = sizeof info;
    // The visible desktop is measured from the top of the screen, so the title bar is taken off: a
    // bottom of 240 with a bar of 26 gives a height of 214.
    if (SHSipInfo(SPI_GETSIPINFO, 0, &info, 0) && (info.fdwFlags & SIPF_ON))
        size = {info.rcVisibleDesktop.right, info.rcVisibleDesktop.bottom - bar};
}

} // namespace ui
