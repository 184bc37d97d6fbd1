#pragma once
// Frames of the window server between programs and the device. Window handles travel as u32;
// rectangles as four i32 (sent as u32). Shared by the platform's client and the device.
#include "../device_client/wire.h"
#include "platform/message.h"

#include <cstdint>
#include <string>

namespace platform::window_wire {

// Messages whose parameters are plain values, the only ones that pass between processes besides
// WM_COPYDATA (sent, its data copied). Numbers from WM_USER up are the programs' own, which carry
// plain values between processes by convention. The device refuses the rest from any client, so
// no program ever reads a pointer another process made up.
inline bool plain_message(std::uint32_t message) {
    if (message >= WM_USER)
        return true;
    switch (message) {
    case WM_NULL:
    case WM_MOVE:
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_ENABLE:
    case WM_CLOSE:
    case WM_QUIT:
    case WM_SHOWWINDOW:
    case WM_CANCELMODE:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CAPTURECHANGED:
    case WM_HOTKEY:
        return true;
    default:
        return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
               (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
    }
}

// A posted setting change without a text (the Today screen's reload, 0xF2) carries values only.
inline bool plain_message(std::uint32_t message, std::uint64_t lparam) {
    return plain_message(message) || (message == WM_SETTINGCHANGE && lparam == 0);
}

// Requests (program -> device).
// window_hello: -> space u32, first generation u32. (Programs read the screen's size from the
// device's settings, which follow rotation.)
inline constexpr std::uint16_t kWindowHello = 32;
// window_add: hwnd u32, info -> accepted u8 (0: the program has as many windows as the device
// keeps for one program, or no handle space). window_update: hwnd u32, info. No reply.
inline constexpr std::uint16_t kWindowAdd = 33;
inline constexpr std::uint16_t kWindowUpdate = 34;
// window_remove: hwnd u32. No reply.
inline constexpr std::uint16_t kWindowRemove = 35;
// window_list: -> count u32, hwnd u32... topmost first.
inline constexpr std::uint16_t kWindowList = 36;
// window_info: hwnd u32 -> found u8, process u32, info.
inline constexpr std::uint16_t kWindowInfo = 37;
// window_place: hwnd u32, insert after u32 (0 top, 1 bottom). No reply.
inline constexpr std::uint16_t kWindowPlace = 38;
// window_foreground: -> hwnd u32.
inline constexpr std::uint16_t kWindowForeground = 39;
// window_set_foreground: hwnd u32 (0 clears) -> ok u8.
inline constexpr std::uint16_t kWindowSetForeground = 40;
// message_post: hwnd u32, message u32, wparam u64, lparam u64 -> ok u8.
inline constexpr std::uint16_t kMessagePost = 41;
// message_send: call u32 (the sender's own number), hwnd u32, message u32, wparam u64,
// lparam u64, data bytes (u32 count, then bytes). No reply: a message_result answers it.
inline constexpr std::uint16_t kMessageSend = 42;
// message_reply: delivery u32 (the device's number), handled u8, result u64. No reply.
inline constexpr std::uint16_t kMessageReply = 43;
// window_show: hwnd u32, command u32 -> ok u8.
inline constexpr std::uint16_t kWindowShow = 44;
// window_pixels: hwnd u32, client width u32, client height u32, area left u32, top u32,
// width u32, height u32, then width x height pixels 0x00RRGGBB as u32, row by row. What a
// program painted into a top-level window's client area. No reply.
inline constexpr std::uint16_t kWindowPixels = 45;
// window_capture: hwnd u32 (0: released). The window that takes the pen wherever it is. No reply.
inline constexpr std::uint16_t kWindowCapture = 46;
// window_idle: sync number u32. The program is idle with nothing left to paint. No reply.
inline constexpr std::uint16_t kWindowIdle = 47;
// window_taskbar: hwnd u32 (0: none). The shell's taskbar: the device posts it
// WM_TASKBAR_NOTIFY whenever the foreground window, its title or its extended style changes.
// No reply.
inline constexpr std::uint16_t kWindowTaskbar = 50;
// input_panel_set: up u8. The device posts WM_SETTINGCHANGE (SPI_SETSIPINFO) to every top-level
// window when that changes the panel. No reply.
inline constexpr std::uint16_t kInputPanelSet = 51;
// input_panel_get: -> up u8.
inline constexpr std::uint16_t kInputPanelGet = 52;
// type_characters: count u32, then count UTF-16 units, for the window in front. No reply.
inline constexpr std::uint16_t kTypeCharacters = 53;
inline constexpr std::uint32_t kMaxTyped = 4096;

// Frames the device sends of its own accord (device -> program).
// window_event: kind u8 (WindowEventKind), hwnd u32, then for messages: delivery u32,
// message u32, wparam u64, lparam u64, data bytes; for show: command u32.
inline constexpr std::uint16_t kWindowEvent = 48;
// message_result: call u32, handled u8 (0: the window or its process went), result u64.
inline constexpr std::uint16_t kMessageResult = 49;

enum class WindowEventKind : std::uint8_t {
    post = 0,
    send = 1,
    show = 2,
    activate = 3,     // another process made this window the foreground
    deactivate = 4,   // another process's window took the foreground from this one
    pen = 5,          // stylus input at a point of this top-level window (0: to the capture)
    key = 6,          // a key for the foreground window, this one
    character = 7,    // a character typed for the foreground window, this one
    display = 8,      // the screen changed size or orientation (hwnd 0)
    sync = 9,         // answer with window_idle once idle (hwnd 0)
    composition = 10, // a text typed as a whole for the foreground window: count u32, units
};

// A window_pixels frame carries at most this many pixels; larger areas go in strips.
inline constexpr std::uint32_t kMaxPixelsPerFrame = (wire::kMaxBody - 64) / 4;

// WM_COPYDATA carries at most this much across processes.
inline constexpr std::uint32_t kMaxCopyData = 64 * 1024;
inline constexpr std::uint32_t kMaxClassName = 256;
inline constexpr std::uint32_t kMaxTitle = 4096;

// What the device keeps of one top-level window.
struct WireInfo {
    std::u16string class_name;
    std::u16string text;
    std::uint32_t owner = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool visible = false;
    bool enabled = true;
    bool minimized = false;
    std::uint32_t thread = 0;
    std::uint32_t ex_style = 0; // WS_EX_TOPMOST, WS_EX_NOACTIVATE, WS_EX_CAPTIONOKBTN, ...
};

inline void write_info(wire::Writer& w, const WireInfo& i) {
    w.text16(i.class_name).text16(i.text).u32(i.owner);
    w.u32(std::uint32_t(i.left)).u32(std::uint32_t(i.top));
    w.u32(std::uint32_t(i.right)).u32(std::uint32_t(i.bottom));
    w.u8(i.visible ? 1 : 0).u8(i.enabled ? 1 : 0).u8(i.minimized ? 1 : 0).u32(i.thread);
    w.u32(i.ex_style);
}

inline WireInfo read_info(wire::Reader& r) {
    WireInfo i;
    i.class_name = r.text16(kMaxClassName);
    i.text = r.text16(kMaxTitle);
    i.owner = r.u32();
    i.left = std::int32_t(r.u32());
    i.top = std::int32_t(r.u32());
    i.right = std::int32_t(r.u32());
    i.bottom = std::int32_t(r.u32());
    i.visible = r.u8() != 0;
    i.enabled = r.u8() != 0;
    i.minimized = r.u8() != 0;
    i.thread = r.u32();
    i.ex_style = r.u32();
    return i;
}

} // namespace platform::window_wire
