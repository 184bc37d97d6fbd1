#pragma once
// The response's raw header block as the internet calls give it (lines ended by a zero
// character), and the numbers of its length and range headers.
#include <cstddef>
#include <functional>
#include <string>

namespace os {

using HeaderVisitor = std::function<void(const std::u16string& name, const std::u16string& value)>;

// Visits each "name: value" line after the status line, the name lower-cased; lines of any other
// form are skipped. True when the status code begins with "2".
bool parse_response_headers(const char16_t* block, std::size_t length, const HeaderVisitor& visit);

// The status code of the block's status line; 0 when it has none.
int response_status_code(const char16_t* block, std::size_t length);
// False for the answers that carry no body whatever their length header says: to a "HEAD"
// request, and with the status 1xx, 204 or 304.
bool response_has_body(const std::u16string& verb, int status);

// Decimal digits (blanks around them allowed) of a value from 0 to 2^31 - 1.
bool parse_content_length(const std::u16string& value, int& length);
// "bytes first-last/total" with 0 <= first <= last < total.
bool parse_content_range(const std::u16string& value, int& first, int& last, int& total);

} // namespace os
