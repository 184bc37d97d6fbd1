#pragma once
// How programs reach the device's clipboard (frame types 192-199). Every reply starts with an
// error u32 (0 when done).
//   clipboard_open, clipboard_close, clipboard_empty: (nothing) -> error.
//   clipboard_set: format u32, data text8 -> error.
//   clipboard_get: format u32 -> error, present u8, data text8.
// Only the program that opened the clipboard may change or read it: others get
// ERROR_CLIPBOARD_NOT_OPEN, and their open ERROR_ACCESS_DENIED until it is closed.
#include <cstdint>

namespace platform::clipboard_wire {

inline constexpr std::uint16_t kClipboardOpen = 192;
inline constexpr std::uint16_t kClipboardClose = 193;
inline constexpr std::uint16_t kClipboardEmpty = 194;
inline constexpr std::uint16_t kClipboardSet = 195;
inline constexpr std::uint16_t kClipboardGet = 196;

// The largest block one format holds, well inside a frame.
inline constexpr std::uint32_t kMaxData = 512u * 1024;

// The formats the clipboard takes: CF_TEXT, CF_DIB, CF_RIFF, CF_UNICODETEXT.
constexpr bool known_format(std::uint32_t format) {
    return format == 1 || format == 8 || format == 11 || format == 13;
}

} // namespace platform::clipboard_wire
