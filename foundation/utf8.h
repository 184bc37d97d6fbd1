#pragma once
// UTF-8 conversion of the system's UTF-16 text. Encoding works on each code unit by itself, so a
// surrogate pair leaves as two 3-byte sequences and comes back as the same pair.
#include "foundation/byte_buffer.h"

#include <cstdint>
#include <string>

namespace liba {

// Bytes the classic 1- to 6-byte form of `code_point` takes; 0 when its top bit is set.
int utf8_length(std::uint32_t code_point);
// Writes the classic form into `out` (room for 6 bytes) and returns its length; 0 (nothing
// written) when the top bit is set.
int utf8_encode_char(std::uint32_t code_point, std::uint8_t* out);
// Each UTF-16 code unit encoded on its own.
ByteBuffer to_utf8(const std::u16string& text);
// Decodes up to the first invalid, overlong, cut-off or unrepresentable sequence; what came
// before it is the result. A character above U+FFFF becomes its surrogate pair.
std::u16string from_utf8(const std::uint8_t* bytes, int count);

} // namespace liba
