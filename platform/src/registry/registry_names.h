#pragma once
// Key and value names as the registry stores them: the text as given, and a folded copy through
// the platform's case table that every comparison uses.
#include "platform/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

// Longest key name component and value name, in characters.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

struct Name {
    std::u16string text;
    std::u16string folded;
};

std::u16string fold_name(std::u16string_view text);

// Splits a sub key path at "\" into its names; empty components are skipped, so a null or empty
// path gives no names (the key itself). Fails with ERROR_INVALID_PARAMETER on an over-long name.
LONG split_key_path(LPCWSTR path, std::vector<Name>& names);

// The folded names of a sub key path, each followed by "\", empty components skipped: how a
// store remembers the path of a key it found. Names are not checked here.
std::u16string folded_key_path(LPCWSTR path);

// A value name; null or empty is the key's default value.
LONG parse_value_name(LPCWSTR text, Name& name);

} // namespace platform::registry
