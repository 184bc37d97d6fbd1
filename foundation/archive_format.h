#pragma once
// The backup archive: entries back to back, each a 32-bit name length N (bytes), N bytes of
// UTF-16LE name, a 32-bit data length D and D data bytes; integers are little-endian.
#include <string>

namespace os {

// Data are moved in chunks of this size.
inline constexpr int kArchiveCopyBuffer = 0x8000;
// Names are short paths; a longer name marks a damaged archive and is never written.
inline constexpr int kArchiveMaxNameChars = 1024;

} // namespace os
