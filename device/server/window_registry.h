#pragma once
// The device's copy of every program's top-level windows: their state, the z-order, the
// foreground window, each program's share of the window handles, and the messages on their way
// between programs. Pure state: what must reach a program comes back as frames to send.
#include "device/server/named_object_table.h"

#include "platform/src/window/window_wire.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace device {

struct WindowEntry {
    std::uint32_t hwnd = 0;
    PeerId peer = 0;
    pid_t pid = 0;
    platform::window_wire::WireInfo info;
};

// A frame for one program.
struct Delivery {
    PeerId peer = 0;
    std::vector<std::uint8_t> frame;
};

struct HandleSpace {
    std::uint32_t space = 0; // 0: none left
    std::uint32_t first_generation = 0;
};

class WindowRegistry {
public:
    // Handles carry the space from this bit up; spaces run from 1 to kSpaces - 1.
    static constexpr std::uint32_t kSpaceShift = 22;
    static constexpr std::uint32_t kSpaces = 256;

    // A program that makes windows. Spaces are handed out in turn, so a handle of a program
    // that went names nothing for a long while.
    HandleSpace join(PeerId peer, pid_t pid);

    // Top-level windows one program may have at once.
    static constexpr std::size_t kMaxWindowsPerProgram = 64;

    // A program registers and changes only windows of its own space. False when the window is
    // not the program's to add, or the program has as many windows as it may.
    bool add(PeerId peer, std::uint32_t hwnd, const platform::window_wire::WireInfo& info);
    void update(PeerId peer, std::uint32_t hwnd, const platform::window_wire::WireInfo& info);
    // The window in front going, when its program shows no other window, hands the foreground
    // to the next window in z-order that can take it, whose program is told to activate it (a
    // program that still shows a window of its own brings one of them forward itself).
    void remove(PeerId peer, std::uint32_t hwnd, std::vector<Delivery>& out);
    // Insert after: 0 top, 1 bottom, else below that window.
    void place(std::uint32_t hwnd, std::uint32_t insert_after);

    // Topmost first: WS_EX_TOPMOST windows above the others, the shell's desktop below them.
    const std::vector<std::uint32_t>& order() const { return order_; }
    const WindowEntry* find(std::uint32_t hwnd) const;
    std::uint32_t foreground() const { return foreground_; }

    // The window goes to the top and becomes the foreground; 0 clears it. The window's program
    // is told to activate it unless it asked; the previous foreground's program is told to let
    // go unless the change stays within that program. False for an unknown window.
    bool set_foreground(PeerId asker, std::uint32_t hwnd, std::vector<Delivery>& out);

    // The device's own posts. False for an unknown window.
    bool post(std::uint32_t hwnd, std::uint32_t message, std::uint64_t wparam, std::uint64_t lparam,
              std::vector<Delivery>& out);
    // A program's post to a window, which may be another program's: only messages whose
    // parameters are plain values pass (ww::plain_message). False for an unknown window or a
    // refused message.
    bool relay_post(std::uint32_t hwnd, std::uint32_t message, std::uint64_t wparam,
                    std::uint64_t lparam, std::vector<Delivery>& out);
    // A program's send, answered by a message_result to the sender: at once when the window is
    // unknown or the message refused (only plain parameters, or WM_COPYDATA with its data), else
    // when its program replies or goes.
    void send(PeerId sender, std::uint32_t call, std::uint32_t hwnd, std::uint32_t message,
              std::uint64_t wparam, std::uint64_t lparam, const std::vector<std::uint8_t>& data,
              std::vector<Delivery>& out);
    void reply(PeerId from, std::uint32_t delivery, bool handled, std::uint64_t result,
               std::vector<Delivery>& out);
    bool show(std::uint32_t hwnd, std::uint32_t command, std::vector<Delivery>& out);

    // The shell's taskbar (0: none), a window of the program that names it.
    void set_taskbar(PeerId peer, std::uint32_t hwnd);
    std::uint32_t taskbar() const { return taskbar_; }
    // Posts WM_TASKBAR_NOTIFY to the taskbar when the foreground window, its title or its
    // extended style changed since it last heard.
    void notify_taskbar(std::vector<Delivery>& out);

    // The input panel. Showing or hiding it posts WM_SETTINGCHANGE (SPI_SETSIPINFO) to every
    // window, so each lays itself out again.
    bool input_panel_up() const { return input_panel_up_; }
    void set_input_panel(bool up, std::vector<Delivery>& out);

    // Its windows go (handing the foreground on as remove does), sends to them fail, and the
    // answers to its own sends are dropped.
    void peer_gone(PeerId peer, std::vector<Delivery>& out);

    std::size_t pending_sends() const { return pending_.size(); }
    // The programs that joined.
    std::vector<PeerId> members() const;
    // The window (top-level or not) lies in the program's share of the handles.
    bool owns(PeerId peer, std::uint32_t hwnd) const;
    // Counts every change and every message carried, so a caller sees whether anything happened.
    std::uint64_t version() const { return version_; }

private:
    struct Pending {
        PeerId sender = 0;
        std::uint32_t call = 0;
        PeerId target = 0;
    };
    struct Member {
        std::uint32_t space = 0;
        pid_t pid = 0;
    };

    static std::vector<std::uint8_t> result_frame(std::uint32_t call, bool handled,
                                                  std::uint64_t result);
    static std::vector<std::uint8_t> event_frame(platform::window_wire::WindowEventKind kind,
                                                 std::uint32_t hwnd);
    void unlink(std::uint32_t hwnd);
    // The topmost window that can be in front: shown, enabled, not minimised, not the taskbar,
    // not topmost and not one that refuses activation. 0: none.
    std::uint32_t next_in_front() const;
    void hand_on_foreground(PeerId gone_from, std::vector<Delivery>& out);
    // Keeps topmost windows above the others and the desktop at the bottom, each band in order.
    void settle();
    struct Shown {
        std::uint32_t foreground = 0;
        std::u16string text;
        std::uint32_t ex_style = 0;
        bool visible = false;
        bool operator==(const Shown&) const = default;
    };

    std::map<PeerId, Member> members_;
    std::map<std::uint32_t, WindowEntry> windows_;
    std::vector<std::uint32_t> order_;
    std::uint32_t foreground_ = 0;
    std::uint32_t next_space_ = 1;
    std::uint32_t joins_ = 0;
    std::map<std::uint32_t, Pending> pending_; // by delivery number
    std::uint32_t next_delivery_ = 1;
    std::uint64_t version_ = 0;
    std::uint32_t taskbar_ = 0;
    bool input_panel_up_ = false;
    std::optional<Shown> told_; // what the taskbar last heard
};

} // namespace device
