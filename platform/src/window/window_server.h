#pragma once
// The window server: what the handheld shares between processes. It keeps the list of top-level
// windows with their z-order and the foreground window, knows the screen, carries messages to
// windows of other processes and decides where input goes. The in-process server keeps all of it
// in this process (unit tests); the device client asks the device.
//
// The engine never calls the server while it holds its own lock, so a server may block (on the
// device) or call back into the engine.
#include "platform/window.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::window {

// What the server holds of a top-level window.
struct TopLevelInfo {
    std::u16string class_name;
    std::u16string text;
    HWND owner = nullptr;
    RECT rect{};
    bool visible = false;
    bool enabled = true;
    bool minimized = false;
    DWORD process_id = 0;
    DWORD thread_id = 0;
    DWORD ex_style = 0;
};

class WindowServer {
public:
    virtual ~WindowServer() = default;

    // This process's top-level windows (message-only windows are never registered). A new one
    // goes to the top of the z-order without becoming the foreground. False when the server
    // takes no more windows of this process: the window is not made.
    virtual bool add_top_level(HWND window, const TopLevelInfo& info) = 0;
    virtual void update_top_level(HWND window, const TopLevelInfo& info) = 0;
    virtual void remove_top_level(HWND window) = 0;

    // Every top-level window of every process, topmost first.
    virtual std::vector<HWND> top_levels() = 0;
    // A window of another process, as far as the server knows it.
    virtual std::optional<TopLevelInfo> info(HWND window) = 0;

    // Z-order: HWND_TOP, HWND_BOTTOM, or below the window given.
    virtual void place(HWND window, HWND insert_after) = 0;
    virtual HWND foreground() = 0;
    // Null clears the foreground; a window also goes to the top.
    virtual void set_foreground(HWND window) = 0;

    // Windows of other processes. Only messages whose parameters are plain values (and
    // WM_COPYDATA, copied) can cross.
    virtual bool post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
    virtual bool send(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT flags,
                      UINT timeout_ms, LRESULT* result) = 0;
    virtual bool show(HWND window, int command) = 0;

    // The shell's taskbar window, told of every change of the foreground window.
    virtual void register_taskbar(HWND /*window*/) {}

    // The input panel: shown or not. A change posts WM_SETTINGCHANGE (SPI_SETSIPINFO) to every
    // top-level window.
    virtual void set_input_panel(bool up) = 0;
    virtual bool input_panel_up() = 0;
    // Characters typed without a key press, for the window in front.
    virtual void type_characters(const std::u16string& text) = 0;

    // The pen capture of this process moved to a window (null: released).
    virtual void capture_changed(HWND window) = 0;

    // The screen, and the part of it that windows placed by default take: all of it between the
    // title bar and the menu bar, as the device's profile sizes them.
    virtual RECT screen() = 0;
    RECT work_area();

    // A server that shows the screen takes what programs paint: an area of a top-level window's
    // client area (its size given) as 0x00RRGGBB pixels, row by row.
    virtual bool shows_pixels() { return false; }
    virtual void show_pixels(HWND /*top_level*/, SIZE /*client*/, const RECT& /*area*/,
                             const std::vector<std::uint32_t>& /*pixels*/) {}
};

// The screen as the device's settings describe it now (its size follows rotation).
RECT display_screen();

// The process's window server: the in-process one until another is installed.
WindowServer& server();
// Installs a server (the device connection does, before the first window); returns the old one.
WindowServer* set_server(WindowServer* server);

// Input given to the engine by the server. The engine picks the window: the capture, else the
// window under the point (inside `top_level` when the server chose it, else among this process's
// windows); keys go to the focus of the foreground thread.
void deliver_pen(HWND top_level, UINT message, POINT screen);
void deliver_key(UINT virtual_key, bool down);
// Asked, with the engine's lock held (so it must not call the engine), for every key before it
// goes to the focus: a window that takes the key instead (the menu bar of the window in front
// takes the soft keys), or null. `root` is the top-level window of the focus.
using KeyRouter = HWND (*)(HWND root, UINT virtual_key);
void set_key_router(KeyRouter router);
void deliver_char(WCHAR character);
// A text typed as a whole: WM_IME_COMPOSITION with GCS_RESULTSTR for the focus.
void deliver_composition(const std::u16string& text);

} // namespace platform::window
