#include "device/programs/shell/today_layout.h"

#include "device/programs/shell/title_strip.h"
#include "device/programs/shell/today_items.h"
#include "device/programs/shell/today_registry.h"

#include <optional>
#include <string>

namespace shell::today {
namespace {

// The gap under each item.
constexpr int kGap = 2;

std::u16string number(long value) {
    std::u16string text;
    bool negative = value < 0;
    unsigned long v = negative ? 0ul - static_cast<unsigned long>(value) : value;
    do {
        text.insert(text.begin(), char16_t(u'0' + v % 10));
        v /= 10;
    } while (v);
    return negative ? u"-" + text : text;
}

} // namespace

void publish(bool with_counts) {
    std::u16string lines;
    std::u16string shape; // the lines without their answer counts
    const Screen& s = screen();
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const Item& item = *s.items[i];
        RECT place{};
        if (item.list.hwndCustom)
            GetWindowRect(item.list.hwndCustom, &place);
        const std::u16string head = std::u16string(item.list.szName) + u" height=" +
                                    number(long(item.list.cyp)) + u" width=" +
                                    number(place.right - place.left) + u" selectability=" +
                                    number(long(item.list.selectability)) + u" selected=" +
                                    (int(i) == s.selected ? u"1" : u"0");
        const std::u16string last = u" last=" + number(long(item.last)) + u"\n";
        lines += head + u" answers=" + number(item.ones) + u"/" + number(item.answers) + last;
        shape += head + last;
    }
    static std::optional<std::u16string> written_shape;
    if (!with_counts && written_shape == shape)
        return;
    write_state(u"Items", lines);
    written_shape = shape;
}

void lay_out() {
    Screen& s = screen();
    RECT client;
    GetClientRect(s.desktop, &client);
    int y = 0;
    for (auto& item : s.items) {
        if (!item->list.hwndCustom)
            continue;
        // An item that has not told its height yet keeps its window as it made it, hidden: a
        // window squeezed to nothing would measure itself as nothing.
        if (item->list.cyp == 0) {
            ShowWindow(item->list.hwndCustom, SW_HIDE);
            continue;
        }
        MoveWindow(item->list.hwndCustom, 0, y, client.right, int(item->list.cyp), TRUE);
        ShowWindow(item->list.hwndCustom, SW_SHOW);
        y += int(item->list.cyp) + kGap;
    }
    InvalidateRect(s.desktop, nullptr, TRUE);
    publish();
}

void refresh(bool always) {
    Screen& s = screen();
    // The title strip hears of every change of the window in front: asking the device every two
    // seconds would wake it and the shell's reader for nothing.
    if (!always && TitleStrip::foreground() != s.desktop)
        return;
    bool changed = always;
    for (auto& item : s.items) {
        if (!item->list.hwndCustom)
            continue;
        item->last = SendMessageW(item->list.hwndCustom, WM_TODAYCUSTOM_QUERYREFRESHCACHE,
                                  WPARAM(&item->list), 0);
        ++item->answers;
        if (item->last == 1) {
            ++item->ones;
            changed = true;
        }
    }
    if (changed)
        lay_out();
    else
        publish();
}

} // namespace shell::today
