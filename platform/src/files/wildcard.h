#pragma once
// File name patterns as the handheld reads them.
#include <string_view>

namespace platform {

// Whether `name` matches `pattern`, ignoring case: "*" stands for any run of characters, "?" for
// one. A pattern ending in ".*" also matches a name without that dot, so "*.*" matches "README".
bool wildcard_match(std::u16string_view pattern, std::u16string_view name);

bool has_wildcards(std::u16string_view text);

} // namespace platform
