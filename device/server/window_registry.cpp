/*
 * Windows live in a map by handle, and order_ lists the same handles from front to back; methods
 * that change either keep the two in step and call settle where a window's band may have changed.
 * A program must join before it can add windows, because ownership is read from the handle's upper
 * bits. Methods that concern other programs append frames to the caller's list, and the caller has
 * to send them. A send between programs waits in pending_ under a delivery number until the target
 * replies or one of the two programs goes.
 */
#include "device/server/window_registry.h"

#include "platform/shell.h"
#include "platform/system.h"

#include <algorithm>

namespace device {

namespace wire = platform::wire;
namespace ww = platform::window_wire;

namespace {

// The shell's desktop window lies under every other window, whichever is in front.
constexpr char16_t kDesktopClass[] = u"DesktopExplorerWindow";

// Folds only A to Z. The sizes are compared first because std::equal, given one iterator for b,
// would otherwise read past its end.
bool same_ignoring_case(const std::u16string& a, std::u16string_view b) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

} // namespace

// Band 2 is topmost, 1 ordinary and 0 the desktop, so desktop, A, T (topmost), B becomes T, A, B,
// desktop. The sort has to be stable, or windows of one band would change places on each call. The
// topmost style is tested first and outranks the desktop class.
void WindowRegistry::settle() {
    auto band = [this](std::uint32_t hwnd) {
        const WindowEntry* e = find(hwnd);
        if (!e)
            return 1;
        if (e->info.ex_style & WS_EX_TOPMOST)
            return 2;
        return same_ignoring_case(e->info.class_name, kDesktopClass) ? 0 : 1;
    };
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return band(a) > band(b); });
}

void WindowRegistry::set_taskbar(PeerId peer, std::uint32_t hwnd) {
    ++version_;
    // Any peer may clear the taskbar with 0, but can name only a handle from its own space.
    // Forgetting what was told makes the next notify_taskbar post even if nothing changed.
    if (hwnd == 0 || owns(peer, hwnd)) {
        taskbar_ = hwnd;
        told_.reset();
    }
}

void WindowRegistry::set_input_panel(bool up, std::vector<Delivery>& out) {
    if (up == input_panel_up_)
        return;
    input_panel_up_ = up;
    for (std::uint32_t hwnd : order_)
        post(hwnd, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0, out);
}

void WindowRegistry::notify_taskbar(std::vector<Delivery>& out) {
    if (!taskbar_)
        return;
    // With no foreground window the snapshot keeps its defaults, so losing the foreground also
    // counts as a change. Visibility is compared too.
    Shown now;
    now.foreground = foreground_;
    if (const WindowEntry* e = find(foreground_)) {
        now.text = e->info.text;
        now.ex_style = e->info.ex_style;
        now.visible = e->info.visible;
    }
    if (told_ && *told_ == now)
        return;
    told_ = now;
    post(taskbar_, WM_TASKBAR_NOTIFY, foreground_, 0, out);
}

HandleSpace WindowRegistry::join(PeerId peer, pid_t pid) {
    // Joining again returns the same space, with first generation 0, and uses up no new one.
    if (auto it = members_.find(peer); it != members_.end())
        return HandleSpace{it->second.space, 0};
    // Tries each of the 255 spaces once, starting after the last one tried; 255 wraps to 1, so 0
    // is never handed out. If all are taken, the result is space 0.
    for (std::uint32_t tries = 1; tries < kSpaces; ++tries) {
        std::uint32_t space = next_space_;
        next_space_ = next_space_ % (kSpaces - 1) + 1;
        bool used = std::any_of(members_.begin(), members_.end(),
                                [&](const auto& m) { return m.second.space == space; });
        if (used)
            continue;
        members_[peer] = Member{space, pid};
        // Different first generations keep a reused space's handles apart from its last ones.
        ++joins_;
        return HandleSpace{space, joins_ * 97};
    }
    return HandleSpace{};
}

bool WindowRegistry::owns(PeerId peer, std::uint32_t hwnd) const {
    auto it = members_.find(peer);
    // Space 3 covers handles 0xC00000 to 0xFFFFFF, as each shifted right by 22 bits gives 3. The
    // window need not be registered.
    return it != members_.end() && hwnd != 0 && (hwnd >> kSpaceShift) == it->second.space;
}

bool WindowRegistry::add(PeerId peer, std::uint32_t hwnd, const ww::WireInfo& info) {
    ++version_;
    if (!owns(peer, hwnd))
        return false;
    // Adding a known window succeeds but leaves its stored state alone; update is the way to
    // change it.
    if (windows_.count(hwnd))
        return true;
    const auto own = std::count_if(windows_.begin(), windows_.end(),
                                   [&](const auto& w) { return w.second.peer == peer; });
    if (std::size_t(own) >= kMaxWindowsPerProgram)
        return false;
    windows_[hwnd] = WindowEntry{hwnd, peer, members_[peer].pid, info};
    // Goes in at the very front, then settle moves it below the topmost windows. The foreground
    // does not change.
    order_.insert(order_.begin(), hwnd);
    settle();
    return true;
}

void WindowRegistry::update(PeerId peer, std::uint32_t hwnd, const ww::WireInfo& info) {
    ++version_;
    auto it = windows_.find(hwnd);
    if (it != windows_.end() && it->second.peer == peer) {
        it->second.info = info;
        // A new style can change the band. In T1, T2, A, if T1 stops being topmost the order
        // becomes T2, T1, A.
        settle();
    }
}

// Leaves foreground_ at 0 without choosing a successor, so callers must note beforehand whether
// the window was in front. Pending sends are untouched.
void WindowRegistry::unlink(std::uint32_t hwnd) {
    windows_.erase(hwnd);
    order_.erase(std::remove(order_.begin(), order_.end(), hwnd), order_.end());
    if (foreground_ == hwnd)
        foreground_ = 0;
    if (taskbar_ == hwnd)
        taskbar_ = 0;
}

std::uint32_t WindowRegistry::next_in_front() const {
    // The desktop is not excluded. Lying at the bottom, it is the last choice if it is shown and
    // enabled.
    for (std::uint32_t hwnd : order_) {
        const WindowEntry* e = find(hwnd);
        if (!e || hwnd == taskbar_ || !e->info.visible || !e->info.enabled || e->info.minimized ||
            (e->info.ex_style & (WS_EX_TOPMOST | WS_EX_NOACTIVATE)))
            continue;
        return hwnd;
    }
    return 0;
}

// Call only after the lost windows are unlinked, or they would count as still shown. If the
// program keeps a visible window, the foreground stays 0 until set_foreground is called.
void WindowRegistry::hand_on_foreground(PeerId gone_from, std::vector<Delivery>& out) {
    if (foreground_ != 0)
        return;
    // A program that still shows a window of its own (a form disabled under the dialog that
    // went, say) chooses which comes forward itself.
    for (const auto& [hwnd, entry] : windows_)
        if (entry.peer == gone_from && entry.info.visible && !entry.info.minimized &&
            !(entry.info.ex_style & WS_EX_TOPMOST))
            return;
    const std::uint32_t next = next_in_front();
    // No candidate gives handle 0, which find does not know, so the foreground stays empty.
    const WindowEntry* e = find(next);
    if (!e)
        return;
    foreground_ = next;
    out.push_back({e->peer, event_frame(ww::WindowEventKind::activate, next)});
}

void WindowRegistry::remove(PeerId peer, std::uint32_t hwnd, std::vector<Delivery>& out) {
    ++version_;
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || it->second.peer != peer)
        return;
    const bool was_in_front = foreground_ == hwnd;
    unlink(hwnd);
    if (was_in_front)
        hand_on_foreground(peer, out);
}

void WindowRegistry::place(std::uint32_t hwnd, std::uint32_t insert_after) {
    ++version_;
    auto it = std::find(order_.begin(), order_.end(), hwnd);
    if (it == order_.end())
        return;
    // Taken out before insert_after is looked up, so a window placed after itself is not found and
    // goes to the top, as with an unknown handle. The values 0 and 1 cannot clash with real
    // handles, which start at 1 << 22.
    order_.erase(it);
    if (insert_after == 1) {
        order_.push_back(hwnd);
        // The bottom means the bottom of its band: settle lifts an ordinary window back above the
        // desktop.
        settle();
        return;
    }
    auto after =
        insert_after == 0 ? order_.end() : std::find(order_.begin(), order_.end(), insert_after);
    order_.insert(after == order_.end() ? order_.begin() : std::next(after), hwnd);
    settle();
}

std::vector<PeerId> WindowRegistry::members() const {
    std::vector<PeerId> list;
    for (const auto& [peer, member] : members_)
        list.push_back(peer);
    return list;
}

// The pointer stays good while other windows come and go, and ends when this entry is erased.
const WindowEntry* WindowRegistry::find(std::uint32_t hwnd) const {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : &it->second;
}

std::vector<std::uint8_t> WindowRegistry::result_frame(std::uint32_t call, bool handled,
                                                       std::uint64_t result) {
    wire::Writer w(ww::kMessageResult, 0);
    w.u32(call).u8(handled ? 1 : 0).u64(result);
    return w.finish();
}

std::vector<std::uint8_t> WindowRegistry::event_frame(ww::WindowEventKind kind,
                                                      std::uint32_t hwnd) {
    wire::Writer w(ww::kWindowEvent, 0);
    w.u8(static_cast<std::uint8_t>(kind)).u32(hwnd);
    return w.finish();
}

bool WindowRegistry::set_foreground(PeerId asker, std::uint32_t hwnd, std::vector<Delivery>& out) {
    // Rises for refused calls as well, and twice when place runs below, so compare versions for
    // equality and do not read them as a count.
    ++version_;
    const WindowEntry* target = nullptr;
    if (hwnd != 0) {
        target = find(hwnd);
        if (!target)
            return false;
    }
    const std::uint32_t previous = foreground_;
    foreground_ = hwnd;
    if (hwnd)
        place(hwnd, 0);
    if (previous == hwnd)
        return true;
    // A program switches between its own windows itself.
    const PeerId switching = target ? target->peer : asker;
    // If A brings B's window forward over its own, A is told to deactivate and then B to activate.
    // If A raises its own window over B's, only B hears. When clearing, the asker stands in for
    // the missing target.
    if (const WindowEntry* old = find(previous); old && old->peer != switching)
        out.push_back({old->peer, event_frame(ww::WindowEventKind::deactivate, previous)});
    if (target && target->peer != asker)
        out.push_back({target->peer, event_frame(ww::WindowEventKind::activate, hwnd)});
    return true;
}

bool WindowRegistry::post(std::uint32_t hwnd, std::uint32_t message, std::uint64_t wparam,
                          std::uint64_t lparam, std::vector<Delivery>& out) {
    ++version_;
    const WindowEntry* target = find(hwnd);
    if (!target)
        return false;
    wire::Writer w(ww::kWindowEvent, 0);
    w.u8(static_cast<std::uint8_t>(ww::WindowEventKind::post)).u32(hwnd);
    // Same field order as in send: delivery number, message, both parameters, data length. Send
    // never uses delivery number 0, so here it marks a message with no reply to match.
    w.u32(0).u32(message).u64(wparam).u64(lparam).u32(0);
    out.push_back({target->peer, w.finish()});
    return true;
}

// post does not check the message, so what programs ask for must come through here.
bool WindowRegistry::relay_post(std::uint32_t hwnd, std::uint32_t message, std::uint64_t wparam,
                                std::uint64_t lparam, std::vector<Delivery>& out) {
    // A pointer in a parameter would be read in the target's process.
    return ww::plain_message(message, lparam) && post(hwnd, message, wparam, lparam, out);
}

void WindowRegistry::send(PeerId sender, std::uint32_t call, std::uint32_t hwnd,
                          std::uint32_t message, std::uint64_t wparam, std::uint64_t lparam,
                          const std::vector<std::uint8_t>& data, std::vector<Delivery>& out) {
    ++version_;
    const WindowEntry* target = find(hwnd);
    // Only data copied here crosses: a pointer in a parameter would be read in the target.
    const bool crosses = message == WM_COPYDATA || (ww::plain_message(message) && data.empty());
    if (!target || !crosses) {
        out.push_back({sender, result_frame(call, false, 0)});
        return;
    }
    // The sender's call number is unique only to that sender, so the registry gives out its own
    // and keeps the call for the answer. After wrapping, the counter skips 0, which posts use.
    std::uint32_t delivery = next_delivery_++;
    if (next_delivery_ == 0)
        next_delivery_ = 1;
    pending_[delivery] = Pending{sender, call, target->peer};
    wire::Writer w(ww::kWindowEvent, 0);
    w.u8(static_cast<std::uint8_t>(ww::WindowEventKind::send)).u32(hwnd);
    w.u32(delivery).u32(message).u64(wparam).u64(lparam).u32(std::uint32_t(data.size()));
    for (std::uint8_t b : data)
        w.u8(b);
    out.push_back({target->peer, w.finish()});
}

void WindowRegistry::reply(PeerId from, std::uint32_t delivery, bool handled, std::uint64_t result,
                           std::vector<Delivery>& out) {
    ++version_;
    auto it = pending_.find(delivery);
    // Only the program the message went to can answer it, and only once, since the entry is erased
    // below. Other replies are ignored.
    if (it == pending_.end() || it->second.target != from)
        return;
    out.push_back({it->second.sender, result_frame(it->second.call, handled, result)});
    pending_.erase(it);
}

bool WindowRegistry::show(std::uint32_t hwnd, std::uint32_t command, std::vector<Delivery>& out) {
    ++version_;
    const WindowEntry* target = find(hwnd);
    if (!target)
        return false;
    // Only passes the command on; the stored visibility changes when the program sends an update.
    wire::Writer w(ww::kWindowEvent, 0);
    w.u8(static_cast<std::uint8_t>(ww::WindowEventKind::show)).u32(hwnd).u32(command);
    out.push_back({target->peer, w.finish()});
    return true;
}

void WindowRegistry::peer_gone(PeerId peer, std::vector<Delivery>& out) {
    ++version_;
    // Handles are collected first because unlink erases from the map this loop walks. All are
    // unlinked before the foreground is handed on, so a dying window cannot be chosen.
    std::vector<std::uint32_t> gone;
    for (const auto& [hwnd, entry] : windows_)
        if (entry.peer == peer)
            gone.push_back(hwnd);
    const bool was_in_front = std::find(gone.begin(), gone.end(), foreground_) != gone.end();
    for (std::uint32_t hwnd : gone)
        unlink(hwnd);
    if (was_in_front)
        hand_on_foreground(peer, out);
    for (auto it = pending_.begin(); it != pending_.end();) {
        // A waiting sender gets an unhandled result of 0, or it would wait for a reply that cannot
        // come. A program that sent to itself gets none.
        if (it->second.target == peer && it->second.sender != peer)
            out.push_back({it->second.sender, result_frame(it->second.call, false, 0)});
        if (it->second.target == peer || it->second.sender == peer)
            it = pending_.erase(it);
        else
            ++it;
    }
    // Frees the handle space for a later join.
    members_.erase(peer);
}

} // namespace device
