#pragma once
// Reading whole text files: UTF-16LE with a byte-order mark, or 8-bit text one byte per character.
#include "foundation/resource.h"

#include <string>

namespace liba {

// What every caller passes as the maximum: the whole rest of the file.
inline constexpr int kWholeText = 0x7FFFFFFF;

// Reads at most min(max_bytes, size - position) bytes from the reader's position. Text that
// begins with FF FE goes to `wide` without the mark, and the result is true; any other text goes
// byte for byte to `narrow`, and the result is false. A stray last byte after UTF-16 text is
// dropped. A short read leaves both outputs empty.
bool read_text_stream(ResourceReader& reader, std::string& narrow, std::u16string& wide,
                      int max_bytes);
// The text as UTF-16; 8-bit text is widened byte by byte, whatever the code page.
std::u16string read_text(ResourceReader& reader, int max_bytes);
// The text as 8-bit text; UTF-16 text is converted to the device's code page.
std::string read_text_narrow(ResourceReader& reader, int max_bytes);

} // namespace liba
