#pragma once
// Base64 (RFC 4648) with the URL- and file-name-safe alphabet ("-" and "_") and "=" padding. The
// decoder also takes the classic "+" and "/".
#include "foundation/byte_buffer.h"

#include <string>

namespace liba {

// (count + 2) / 3 * 4 characters.
std::string base64_encode(const void* bytes, int count);
// False (and `out` unchanged) on a length that is not a multiple of 4, a character outside both
// alphabets, or padding anywhere but at the end of the last group.
bool base64_decode(const std::string& text, ByteBuffer& out);

} // namespace liba
