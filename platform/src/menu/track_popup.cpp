// TrackPopupMenuEx: the popup menu's windows and its modal loop, and the test answers.
#include "../diagnostics/problem_log.h"
#include "../gdi/display.h"
#include "../system/profile.h"
#include "../window/modal_loop.h"
#include "../window/window_server.h"
#include "menu_table.h"
#include "popup_layout.h"
#include "popup_window.h"
#include "track.h"

#include "platform/errors.h"
#include "platform/kernel.h"
#include "platform/menu_test_hooks.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace platform::menu {
namespace {

// ---- test answers ----

struct Answers {
    std::mutex lock;
    // First in, first out. A string names the item to choose; an empty optional dismisses the menu
    // without a choice.
    std::deque<std::optional<std::u16string>> queue;
};

Answers& answers() {
    static Answers* a = new Answers;
    return *a;
}

// The outer optional tells whether an answer was queued at all, the inner one is that answer. An
// empty outer one makes track_popup show the real menu.
std::optional<std::optional<std::u16string>> next_answer() {
    Answers& a = answers();
    std::lock_guard<std::mutex> guard(a.lock);
    if (a.queue.empty())
        return std::nullopt;
    std::optional<std::u16string> answer = a.queue.front();
    a.queue.pop_front();
    return answer;
}

// ---- the open popup, for the rectangle hook ----

struct OpenRects {
    std::mutex lock;
    std::vector<std::vector<RECT>> levels; // screen rectangles of the items, by level
};

OpenRects& open_rects() {
    static OpenRects* o = new OpenRects;
    return *o;
}

// One popup menu at a time per thread.
thread_local bool t_tracking = false;
class Tracker;
// The menu the thread's loop runs now, while it runs.
thread_local Tracker* t_current = nullptr;

// Sent, not posted: the owner may fill or change the menu in its handler, so callers read the
// items only after this returns.
void notify_init(HWND owner, HMENU menu, int position, UINT flags) {
    if (!(flags & TPM_NONOTIFY))
        SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                     MAKELPARAM(position, 0));
}

struct Choice {
    // Kept apart from the id, so that an item with id 0 can count as chosen.
    bool chosen = false;
    UINT_PTR id = 0;
};

// The answer of a test: the item with that text, depth first.
std::optional<MenuItemData> find_answer(HMENU menu, const std::u16string& text, HWND owner,
                                        UINT flags, int depth) {
    std::optional<std::vector<MenuItemData>> items = items_of(menu, "TrackPopupMenuEx");
    // The depth limit ends the search in a menu that contains itself.
    if (!items || depth > 16)
        return std::nullopt;
    for (std::size_t i = 0; i < items->size(); ++i) {
        const MenuItemData& item = (*items)[i];
        if (item.separator())
            continue;
        // Only the label is compared, so the test's text must leave out the shortcut. An item that
        // opens a submenu is never the answer itself.
        if (!item.popup() && split_item_text(item.text).label == text)
            return item;
        if (item.popup()) {
            // Each submenu gets its notice before it is searched, as it would when opened, so an
            // owner that fills submenus on demand works under test as well.
            notify_init(owner, item.submenu, int(i), flags);
            if (auto found = find_answer(item.submenu, text, owner, flags, depth + 1))
                return found;
        }
    }
    return std::nullopt;
}

// An empty answer, a missing item and a greyed item all end as a dismissal; the last two are
// logged.
Choice answer_by_test(HMENU menu, const std::optional<std::u16string>& answer, HWND owner,
                      UINT flags) {
    if (!answer)
        return {};
    std::optional<MenuItemData> item = find_answer(menu, *answer, owner, flags, 0);
    if (!item) {
        log_problem("menu", "the popup has no item to answer with");
        return {};
    }
    if (item->greyed()) {
        log_problem("menu", "a greyed item cannot be chosen");
        return {};
    }
    return Choice{true, item->id};
}

// Greyed items count as selectable: the highlight may rest on them, and activate refuses them.
bool selectable(const MenuItemData& item) {
    return !item.separator();
}

// ---- the shown menu ----

class Tracker {
public:
    Tracker(HWND owner, UINT flags) : owner_(owner), flags_(flags) {
        const gdi::DisplayMode mode = gdi::display_mode();
        metrics_ = Metrics::for_dpi(mode.dpi);
        screen_ = window::server().screen();
        // On this kind of device each level opens with its first selectable item highlighted,
        // ready for the keys.
        keys_first_ = system::current_profile().kind == system::PlatformKind::smartphone;
    }

    ~Tracker() {
        // The submenu windows are owned by the root window and are destroyed with it. levels_
        // itself is freed only after this body, so the pointers the windows hold stay valid until
        // then.
        if (!levels_.empty() && levels_.front()->window)
            DestroyWindow(levels_.front()->window); // its submenus with it
        std::lock_guard<std::mutex> guard(open_rects().lock);
        open_rects().levels.clear();
    }

    bool open_root(HMENU menu, std::vector<MenuItemData> items, POINT at) {
        auto level = std::make_unique<PopupLevel>();
        level->menu = menu;
        level->items = std::move(items);
        level->layout = lay_out(level->items, metrics_);
        const SIZE size = fit(level->layout.size);
        const POINT corner = place_at_point(size, at, flags_, screen_);
        level->screen_rect = RECT{corner.x, corner.y, corner.x + size.cx, corner.y + size.cy};
        return show(std::move(level), owner_);
    }

    // WM_CANCELMODE reached the owner: the menu closes as if dismissed.
    void cancel(HWND window) {
        // Ignores other windows, and a second cancel once the menu is closing.
        if (window != owner_ || done_)
            return;
        done_ = true;
        // The loop may wait for a message while the cancel was handled inside that wait.
        PostMessageW(levels_.front()->window, WM_NULL, 0, 0);
    }

    Choice run() {
        // Clears t_current on every way out of the loop, so cancel_popup cannot reach a finished
        // tracker. open_root must have succeeded before, since levels_.front() is used at once.
        struct Current {
            explicit Current(Tracker* t) { t_current = t; }
            ~Current() { t_current = nullptr; }
        } current(this);
        window::OuterLoopMessages kept(levels_.front()->window);
        MSG m;
        while (!done_) {
            // A handler may have destroyed either window. Without this test the loop could wait on
            // for input to a menu that is gone.
            if (!IsWindow(owner_) || !IsWindow(levels_.front()->window))
                break;
            // Only an error, below 0, ends the loop here; the 0 that WM_QUIT gives goes on to
            // kept.
            if (GetMessageW(&m, nullptr, 0, 0) < 0)
                break;
            // What keep takes does not reach the menu. If quit then holds, the loop ends without a
            // choice.
            if (kept.keep(m)) {
                if (kept.quit())
                    break;
                continue;
            }
            handle(m);
        }
        return choice_;
    }

private:
    // Limits the window, not the layout: on a 240 by 320 screen a menu of 200 by 400 gets a window
    // of 200 by 320.
    SIZE fit(SIZE size) const {
        return SIZE{std::min<LONG>(size.cx, screen_.right - screen_.left),
                    std::min<LONG>(size.cy, screen_.bottom - screen_.top)};
    }

    bool show(std::unique_ptr<PopupLevel> level, HWND owner) {
        if (keys_first_)
            level->hot = next_selectable(*level, -1, 1);
        // The reference survives the move, because the level lives on the heap and only its
        // pointer moves into levels_. The same keeps the window's pointer valid when the vector
        // grows.
        PopupLevel& shown = *level;
        levels_.push_back(std::move(level));
        if (!create_popup_window(shown, owner, metrics_)) {
            // Without a window the level must not stay, since the input code takes levels_.back()
            // as an open menu.
            levels_.pop_back();
            return false;
        }
        publish_rects();
        // Shows the window without activating it, so the owner keeps the activation; UpdateWindow
        // then paints at once instead of waiting for the loop.
        ShowWindow(shown.window, SW_SHOWNA);
        UpdateWindow(shown.window);
        return true;
    }

    // Rebuilds the whole list whenever a level opens or closes, turning window coordinates into
    // screen ones: an item at top 20 in a window at top 100 is published at 120.
    void publish_rects() {
        std::lock_guard<std::mutex> guard(open_rects().lock);
        open_rects().levels.clear();
        for (const auto& level : levels_) {
            std::vector<RECT> rects;
            for (RECT r : level->layout.items) {
                OffsetRect(&r, level->screen_rect.left, level->screen_rect.top);
                rects.push_back(r);
            }
            open_rects().levels.push_back(std::move(rects));
        }
    }

    // Walks round the items from `from`, wrapping at both ends, and reaches `from` itself last.
    // The second modulo handles negatives: with 5 items, from 0 and step -1, -1 % 5 is -1, plus 5
    // gives 4. The result is -1 when the level has nothing but separators.
    static int next_selectable(const PopupLevel& level, int from, int step) {
        const int n = int(level.items.size());
        for (int k = 1; k <= n; ++k) {
            const int i = ((from + step * k) % n + n) % n;
            if (selectable(level.items[std::size_t(i)]))
                return i;
        }
        return -1;
    }

    void set_hot(PopupLevel& level, int hot) {
        // Spares a repaint for each pen move within the same item.
        if (level.hot == hot)
            return;
        level.hot = hot;
        redraw_popup(level);
    }

    void close_from(std::size_t depth) {
        // The root level always stays, even for depth 0. Each window is destroyed before its level
        // is freed, because it paints from that level.
        while (levels_.size() > depth && levels_.size() > 1) {
            DestroyWindow(levels_.back()->window);
            levels_.pop_back();
        }
        publish_rects();
    }

    // Opens the submenu of item `index` of the deepest level.
    void open_submenu(int index) {
        PopupLevel& parent = *levels_.back();
        const MenuItemData item = parent.items[std::size_t(index)];
        // The notice comes before the items are read, so the owner can fill the submenu first. If
        // it is still empty, nothing opens.
        notify_init(owner_, item.submenu, index, flags_);
        std::optional<std::vector<MenuItemData>> items = items_of(item.submenu, "TrackPopupMenuEx");
        if (!items || items->empty())
            return;
        auto level = std::make_unique<PopupLevel>();
        level->menu = item.submenu;
        level->items = std::move(*items);
        level->layout = lay_out(level->items, metrics_);
        const SIZE size = fit(level->layout.size);
        RECT item_rect = parent.layout.items[std::size_t(index)];
        // place_beside gets the item in screen coordinates, like the parent's rectangle.
        OffsetRect(&item_rect, parent.screen_rect.left, parent.screen_rect.top);
        const POINT corner = place_beside(size, parent.screen_rect, item_rect, screen_);
        level->screen_rect = RECT{corner.x, corner.y, corner.x + size.cx, corner.y + size.cy};
        // Owned by the root window, so destroying the root closes this one too.
        show(std::move(level), levels_.front()->window);
    }

    // Takes item `index` of level `depth`: opens its submenu, or chooses it unless it is greyed.
    void activate(std::size_t depth, int index) {
        PopupLevel& level = *levels_[depth];
        const MenuItemData& item = level.items[std::size_t(index)];
        if (item.separator())
            return;
        if (item.popup()) {
            // A submenu already open from this item is left alone. Otherwise the deeper levels
            // close first, because open_submenu works on the deepest level.
            if (levels_.size() == depth + 1 || levels_[depth + 1]->menu != item.submenu) {
                close_from(depth + 1);
                open_submenu(index);
            }
            return;
        }
        if (item.greyed())
            return; // refused: the menu stays open
        choice_ = Choice{true, item.id};
        done_ = true;
    }

    // The level and item under a screen point; level -1 when outside every menu.
    std::pair<int, int> hit(POINT p) const {
        // Searches the deepest level first, because a submenu may overlap its parent. A point
        // inside a menu but on no item gives {depth, -1} and does not fall through to the menu
        // below.
        for (int depth = int(levels_.size()) - 1; depth >= 0; --depth) {
            const PopupLevel& level = *levels_[std::size_t(depth)];
            if (!PtInRect(&level.screen_rect, p))
                continue;
            const POINT local{p.x - level.screen_rect.left, p.y - level.screen_rect.top};
            for (std::size_t i = 0; i < level.layout.items.size(); ++i)
                if (PtInRect(&level.layout.items[i], local))
                    return {depth, int(i)};
            return {depth, -1};
        }
        return {-1, -1};
    }

    void pen(const MSG& m) {
        const auto [depth, index] = hit(m.pt);
        switch (m.message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (depth < 0) {
                done_ = true; // a tap outside dismisses the menu
                return;
            }
            pen_down_ = true;
            opened_by_stroke_ = 0;
            // A press closes every level deeper than the one it hits, so pressing an item whose
            // submenu is open closes and reopens that submenu.
            close_from(std::size_t(depth) + 1);
            if (index >= 0 && selectable(levels_[std::size_t(depth)]->items[std::size_t(index)])) {
                set_hot(*levels_[std::size_t(depth)], index);
                if (levels_[std::size_t(depth)]->items[std::size_t(index)].popup()) {
                    activate(std::size_t(depth), index);
                    // The level count grows only if the submenu really opened. It may cover the
                    // pen, so the point is tested again: a press on a root item gives
                    // opened_by_stroke_ 1, and under_press_ becomes {1, i} if item i of the
                    // submenu now lies there.
                    if (levels_.size() > std::size_t(depth) + 1) {
                        opened_by_stroke_ = std::size_t(depth) + 1;
                        under_press_ = hit(m.pt);
                    }
                }
            }
            return;
        case WM_MOUSEMOVE:
            // Moves count only during a press that began in the menu. Separators and points off
            // the items leave the highlight where it was.
            if (pen_down_ && depth >= 0 && index >= 0 &&
                selectable(levels_[std::size_t(depth)]->items[std::size_t(index)])) {
                set_hot(*levels_[std::size_t(depth)], index);
                if (std::pair(depth, index) != under_press_)
                    under_press_ = {-1, -1}; // the pen went on to choose
            }
            return;
        case WM_LBUTTONUP:
            pen_down_ = false;
            // The release of the press that opened a submenu chooses nothing in it unless the
            // pen moved on to an item there: a tap opens the submenu and leaves it open.
            if (opened_by_stroke_ > 0 && depth >= int(opened_by_stroke_) &&
                std::pair(depth, index) == under_press_) {
                opened_by_stroke_ = 0;
                return;
            }
            opened_by_stroke_ = 0;
            // A release outside the menus does nothing; only a press there dismisses. After a tap
            // that opened a submenu beside the pen, activate finds it already open and leaves it.
            if (depth >= 0 && index >= 0)
                activate(std::size_t(depth), index);
            return;
        default:
            return;
        }
    }

    void key(UINT vk) {
        PopupLevel& level = *levels_.back();
        switch (vk) {
        case VK_UP:
        case VK_DOWN:
            // With no highlight, up starts from 0 so that it wraps to the last item: in a menu of
            // 5, 0 - 1 gives 4, while starting from -1 would give 3. Down from -1 gives 0.
            set_hot(level, next_selectable(level, level.hot < 0 && vk == VK_UP ? 0 : level.hot,
                                           vk == VK_UP ? -1 : 1));
            return;
        case VK_RIGHT:
            if (level.hot >= 0 && level.items[std::size_t(level.hot)].popup()) {
                activate(levels_.size() - 1, level.hot);
                PopupLevel& sub = *levels_.back();
                // A different deepest level means that the submenu opened. It then gets a
                // highlight, so the keys can go on from there.
                if (&sub != &level && sub.hot < 0)
                    set_hot(sub, next_selectable(sub, -1, 1));
            }
            return;
        case VK_RETURN:
            if (level.hot >= 0) {
                // Noted before activate. For an item without a submenu, activate chooses it, or
                // does nothing if it is greyed.
                const bool popup = level.items[std::size_t(level.hot)].popup();
                activate(levels_.size() - 1, level.hot);
                PopupLevel& sub = *levels_.back();
                if (popup && &sub != &level && sub.hot < 0)
                    set_hot(sub, next_selectable(sub, -1, 1));
            }
            return;
        case VK_LEFT:
            // On the root menu the left key does nothing, while Escape dismisses it.
            if (levels_.size() > 1)
                close_from(levels_.size() - 1);
            return;
        case VK_ESCAPE:
            if (levels_.size() > 1)
                close_from(levels_.size() - 1);
            else
                done_ = true;
            return;
        default:
            return;
        }
    }

    void handle(const MSG& m) {
        switch (m.message) {
        case WM_KEYDOWN:
            key(UINT(m.wParam));
            return;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
            pen(m);
            return;
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
        case WM_IME_COMPOSITION:
            return; // the menu has the keyboard while it is open
        default:
            // Other messages go to their windows, so painting and timers of this thread go on
            // while the menu is open.
            DispatchMessageW(&m);
            return;
        }
    }

    HWND owner_;
    UINT flags_;
    Metrics metrics_;
    RECT screen_{};
    bool keys_first_ = false;
    std::vector<std::unique_ptr<PopupLevel>> levels_;
    bool pen_down_ = false;
    // The level a press opened (0: none) and the item under that press in it, until the pen
    // moves to another item.
    std::size_t opened_by_stroke_ = 0;
    std::pair<int, int> under_press_{-1, -1};
    bool done_ = false;
    Choice choice_;
};

// The loop reads only the calling thread's queue, so the owner must belong to that thread.
bool owner_ok(HWND owner) {
    DWORD unused = 0;
    return IsWindow(owner) && GetWindowThreadProcessId(owner, &unused) == GetCurrentThreadId();
}

} // namespace
} // namespace platform::menu

namespace platform::menu {

void cancel_popup(HWND owner) {
    if (t_current)
        t_current->cancel(owner);
}

BOOL track_popup(HMENU menu, UINT flags, POINT at, HWND owner, bool notify_root) {
    // Only a check that the menu is valid. The items are read again after the notice, since the
    // owner may change them in its handler.
    if (!items_of(menu, "TrackPopupMenuEx"))
        return FALSE;
    if (!owner_ok(owner)) {
        platform::log_problem("menu", "TrackPopupMenuEx without an owner window of this thread");
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (t_tracking) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    t_tracking = true;
    struct Reset {
        // Lets the thread open menus again on every return below.
        ~Reset() { t_tracking = false; }
    } reset;

    if (notify_root)
        notify_init(owner, menu, 0, flags);
    Choice choice;
    // A queued answer is used up here and replaces the windows and the loop.
    if (auto answer = next_answer()) {
        choice = answer_by_test(menu, *answer, owner, flags);
    } else {
        std::optional<std::vector<MenuItemData>> items = items_of(menu, "TrackPopupMenuEx");
        if (!items || items->empty())
            return FALSE;
        Tracker tracker(owner, flags);
        if (!tracker.open_root(menu, std::move(*items), at))
            return FALSE;
        choice = tracker.run();
    }
    if (!choice.chosen)
        return FALSE;
    // The caller gets the id itself and no command is posted. Otherwise WM_COMMAND is posted, so
    // the owner handles it after this call has returned; its low word carries the low 16 bits of
    // the id, its high word 0.
    if (flags & TPM_RETURNCMD)
        return BOOL(choice.id);
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(WORD(choice.id), 0), 0);
    return TRUE;
}

} // namespace platform::menu

using namespace platform::menu;

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
    return track_popup(menu, flags, POINT{x, y}, owner, true);
}

void PlatformTest_AnswerNextPopup(LPCWSTR item_text) {
    Answers& a = answers();
    std::lock_guard<std::mutex> guard(a.lock);
    // A null text queues a dismissal.
    a.queue.push_back(item_text ? std::optional<std::u16string>(item_text) : std::nullopt);
}

void PlatformTest_ClearPopupAnswers() {
    Answers& a = answers();
    std::lock_guard<std::mutex> guard(a.lock);
    a.queue.clear();
}

BOOL PlatformTest_GetPopupItemRect(int level, int index, RECT* rect) {
    OpenRects& o = open_rects();
    std::lock_guard<std::mutex> guard(o.lock);
    // After a menu has closed no levels are left, so any request fails and *rect stays unchanged.
    if (!rect || level < 0 || std::size_t(level) >= o.levels.size() || index < 0 ||
        std::size_t(index) >= o.levels[std::size_t(level)].size())
        return FALSE;
    *rect = o.levels[std::size_t(level)][std::size_t(index)];
    return TRUE;
}
