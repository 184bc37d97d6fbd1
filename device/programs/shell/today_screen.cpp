#include "device/programs/shell/today_screen.h"

#include "device/programs/shell/shell_look.h"
#include "device/shell_messages.h"

#include "platform/kernel.h"
#include "platform/keys.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/today.h"

#include <memory>
#include <string>
#include <vector>

namespace shell {
namespace {

constexpr char16_t kItemsKey[] = u"SOFTWARE\\Microsoft\\Today\\Items";
constexpr UINT_PTR kRefreshTimer = 0x70D;
constexpr UINT kRefreshMs = 2000;
// The Desktop's own colour: items draw their own panels on it.
constexpr COLORREF kTodayBackground = kDesktopColour;
// Texts of items stand on the Desktop's colour.
constexpr COLORREF kTodayText = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kSelection = RGB(0x34, 0x70, 0xC8);
// The gap under each item, where the screen draws its own selection.
constexpr int kGap = 2;
// Posted to itself after a rotation, once the Desktop has its new size.
constexpr WPARAM kRebuild = 0x100;

struct Item {
    TODAYLISTITEM list{};
    HMODULE module = nullptr;
    int answers = 0;
    int ones = 0;
    LRESULT last = 0;
};

struct State {
    HWND desktop = nullptr;
    HANDLE ready = nullptr;
    std::vector<std::unique_ptr<Item>> items;
    int selected = -1;
};

State& state() {
    static State s;
    return s;
}

// ---- the registry ----

HKEY open_key(const char16_t* path, bool create) {
    HKEY key = nullptr;
    LONG error = create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &key, nullptr)
                        : RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key);
    return error == ERROR_SUCCESS ? key : nullptr;
}

bool read_dword(HKEY key, const char16_t* name, DWORD& out) {
    DWORD type = 0, size = sizeof out;
    return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&out), &size) ==
               ERROR_SUCCESS &&
           type == REG_DWORD;
}

bool read_text(HKEY key, const char16_t* name, std::u16string& out) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    std::u16string text(size / 2 + 1, u'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    text.resize(size / 2);
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    out = text;
    return true;
}

void write_text(const char16_t* name, const std::u16string& text) {
    if (HKEY key = open_key(device::kTodayStateKey, true)) {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       DWORD((text.size() + 1) * 2));
        RegCloseKey(key);
    }
}

std::u16string state_text(const char16_t* name) {
    std::u16string text;
    if (HKEY key = open_key(device::kTodayStateKey, false)) {
        read_text(key, name, text);
        RegCloseKey(key);
    }
    return text;
}

void delete_state(const char16_t* name) {
    if (HKEY key = open_key(device::kTodayStateKey, true)) {
        RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
}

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

void publish() {
    std::u16string lines;
    State& s = state();
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const Item& item = *s.items[i];
        RECT place{};
        if (item.list.hwndCustom)
            GetWindowRect(item.list.hwndCustom, &place);
        lines += std::u16string(item.list.szName) + u" height=" + number(long(item.list.cyp)) +
                 u" width=" + number(place.right - place.left) + u" selectability=" +
                 number(long(item.list.selectability)) + u" selected=" +
                 (int(i) == s.selected ? u"1" : u"0") + u" answers=" + number(item.ones) + u"/" +
                 number(item.answers) + u" last=" + number(long(item.last)) + u"\n";
    }
    write_text(u"Items", lines);
}

// ---- loading and unloading ----

bool skipped(const std::u16string& name) {
    std::u16string skip = state_text(u"Skip");
    return (u"\n" + skip).find(u"\n" + name + u"\n") != std::u16string::npos;
}

void load_item(HWND desktop, HKEY items, const std::u16string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(items, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD type = 0, enabled = 1, selectability = 0;
    std::u16string dll;
    bool wanted = read_dword(key, u"Type", type) && type == TODAY_ITEM_DLL &&
                  read_text(key, u"DLL", dll) && !dll.empty();
    read_dword(key, u"Enabled", enabled);
    read_dword(key, u"Selectability", selectability);
    RegCloseKey(key);
    if (!wanted || name.size() >= MAX_PATH || dll.size() >= MAX_PATH || skipped(name))
        return;
    HMODULE module = LoadLibraryW(dll.c_str());
    if (!module)
        return;
    auto entry = reinterpret_cast<PFN_INITIALIZE_CUSTOM_ITEM>(
        GetProcAddressW(module, MAKEINTRESOURCEW(TODAY_ITEM_ENTRY_ORDINAL)));
    if (!entry) {
        FreeLibrary(module);
        return;
    }
    auto item = std::make_unique<Item>();
    name.copy(item->list.szName, name.size());
    dll.copy(item->list.szDLLPath, dll.size());
    item->list.type = type;
    item->list.fEnabled = enabled != 0;
    item->list.selectability = selectability;
    item->list.hinstDLL = module;
    item->module = module;
    // Should the entry end the shell, the shell started again finds the name and skips the item.
    write_text(u"Entering", name);
    item->list.hwndCustom = entry(&item->list, desktop);
    delete_state(u"Entering");
    if (!item->list.hwndCustom) {
        // No item: nothing of the library lives on the screen, so it goes at once.
        FreeLibrary(module);
        item->module = nullptr;
    }
    state().items.push_back(std::move(item));
}

// The item's windows go before its library; a library whose window outlived that stays loaded.
void unload_item(Item& item) {
    if (item.list.hwndCustom && IsWindow(item.list.hwndCustom))
        DestroyWindow(item.list.hwndCustom);
    if (item.list.hwndCustom && IsWindow(item.list.hwndCustom))
        return;
    if (item.module)
        FreeLibrary(item.module);
}

void lay_out() {
    State& s = state();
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

void unload_all() {
    State& s = state();
    for (auto& item : s.items)
        unload_item(*item);
    s.items.clear();
    s.selected = -1;
}

void load_all() {
    State& s = state();
    unload_all();
    // The item that ended the shell in its entry is skipped until the next reload.
    std::u16string crashed = state_text(u"Entering");
    if (!crashed.empty()) {
        write_text(u"Skip", state_text(u"Skip") + crashed + u"\n");
        delete_state(u"Entering");
    }
    if (HKEY items = open_key(kItemsKey, false)) {
        for (DWORD i = 0;; ++i) {
            WCHAR name[MAX_PATH] = {};
            DWORD size = MAX_PATH;
            if (RegEnumKeyExW(items, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            load_item(s.desktop, items, name);
        }
        RegCloseKey(items);
    }
    lay_out();
}

// ---- refresh, selection and action ----

void refresh(bool always) {
    State& s = state();
    // Only the screen in front asks; a rotation lays out whatever the answers.
    if (!always && GetForegroundWindow() != s.desktop)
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

bool selectable(int index) {
    const State& s = state();
    return index >= 0 && index < int(s.items.size()) &&
           s.items[std::size_t(index)]->list.hwndCustom &&
           s.items[std::size_t(index)]->list.selectability != TODAY_SELECTABILITY_NONE;
}

void select(int index) {
    State& s = state();
    if (index == s.selected)
        return;
    if (selectable(s.selected) &&
        s.items[std::size_t(s.selected)]->list.selectability == TODAY_SELECTABILITY_ITEM)
        SendMessageW(s.items[std::size_t(s.selected)]->list.hwndCustom,
                     WM_TODAYCUSTOM_LOSTSELECTION, 0, 0);
    s.selected = selectable(index) ? index : -1;
    if (s.selected >= 0 &&
        s.items[std::size_t(s.selected)]->list.selectability == TODAY_SELECTABILITY_ITEM)
        SendMessageW(s.items[std::size_t(s.selected)]->list.hwndCustom,
                     WM_TODAYCUSTOM_RECEIVEDSELECTION, 0, 0);
    InvalidateRect(s.desktop, nullptr, TRUE);
    publish();
}

void navigate(UINT key) {
    State& s = state();
    if (selectable(s.selected)) {
        const Item& item = *s.items[std::size_t(s.selected)];
        // An item that selects itself may keep the key for moving inside it.
        if (item.list.selectability == TODAY_SELECTABILITY_ITEM &&
            SendMessageW(item.list.hwndCustom, WM_TODAYCUSTOM_USERNAVIGATION, key, 0) != 0)
            return;
    }
    int step = key == VK_UP ? -1 : 1;
    for (int i = s.selected + step; i >= 0 && i < int(s.items.size()); i += step)
        if (selectable(i))
            return select(i);
}

void action() {
    State& s = state();
    if (!selectable(s.selected))
        return;
    const Item& item = *s.items[std::size_t(s.selected)];
    if (item.list.selectability == TODAY_SELECTABILITY_SCREEN) {
        SendMessageW(item.list.hwndCustom, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
        SendMessageW(item.list.hwndCustom, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    } else {
        SendMessageW(item.list.hwndCustom, WM_TODAYCUSTOM_ACTION, VK_RETURN, 0);
    }
}

void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    TodayScreen::paint_background(dc, client);
    State& s = state();
    if (selectable(s.selected) &&
        s.items[std::size_t(s.selected)]->list.selectability == TODAY_SELECTABILITY_SCREEN) {
        RECT item;
        GetWindowRect(s.items[std::size_t(s.selected)]->list.hwndCustom, &item);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        RECT mark{0, item.bottom - origin.y, client.right, item.bottom - origin.y + kGap};
        fill_solid(dc, mark, kSelection);
    }
    EndPaint(window, &ps);
}

void set_ready() {
    State& s = state();
    if (s.ready)
        SetEvent(s.ready);
}

} // namespace

void TodayScreen::paint_background(HDC dc, const RECT& rect) {
    fill_solid(dc, rect, kTodayBackground);
}

void TodayScreen::start(HWND desktop) {
    State& s = state();
    s.desktop = desktop;
    s.ready = CreateEventW(nullptr, TRUE, FALSE, SHELL_API_READY_EVENT);
    DWORD hold = 0;
    if (HKEY key = open_key(device::kTodayStateKey, false)) {
        read_dword(key, u"HoldReady", hold);
        RegCloseKey(key);
    }
    if (hold != 1)
        set_ready();
    load_all();
    SetTimer(desktop, kRefreshTimer, kRefreshMs, nullptr);
}

bool TodayScreen::handle(HWND desktop, UINT message, WPARAM wparam, LPARAM lparam,
                         LRESULT& result) {
    State& s = state();
    if (s.desktop != desktop)
        return false;
    result = 0;
    switch (message) {
    case WM_PAINT:
        paint(desktop);
        return true;
    case WM_TIMER:
        if (wparam != kRefreshTimer)
            return false;
        refresh(false);
        return true;
    case WM_SETTINGCHANGE:
        if (wparam == TODAY_RELOAD_ITEMS) {
            write_text(u"Skip", u"");
            load_all();
            return true;
        }
        if (wparam == SETTINGCHANGE_RESET) {
            // Rotated: each item is made again for the new screen (its skin has a layout per
            // width) and laid out across it.
            PostMessageW(desktop, device::kTodayCommand, kRebuild, 0);
        }
        return false;
    case device::kTodayCommand:
        switch (wparam) {
        case device::kTodayReload:
            write_text(u"Skip", u"");
            load_all();
            break;
        case device::kTodaySelect:
            select(int(lparam));
            break;
        case device::kTodayAction:
            action();
            break;
        case device::kTodayReady:
            set_ready();
            break;
        case kRebuild:
            load_all();
            refresh(true);
            break;
        default:
            break;
        }
        return true;
    case WM_KEYDOWN:
        if (wparam == VK_UP || wparam == VK_DOWN) {
            navigate(UINT(wparam));
            return true;
        }
        if (wparam == VK_RETURN) {
            action();
            return true;
        }
        return false;
    case TODAYM_GETCOLOR:
        result = wparam == TODAYCOLOR_TEXT ? LRESULT(kTodayText) : 0;
        return true;
    case TODAYM_DRAWWATERMARK: {
        auto* info = reinterpret_cast<TODAYDRAWWATERMARKINFO*>(lparam);
        if (info && info->hdc)
            paint_background(info->hdc, info->rc);
        result = 1;
        return true;
    }
    case WM_DESTROY:
        KillTimer(desktop, kRefreshTimer);
        unload_all();
        if (s.ready)
            CloseHandle(s.ready);
        s.ready = nullptr;
        return false;
    default:
        return false;
    }
}

} // namespace shell
