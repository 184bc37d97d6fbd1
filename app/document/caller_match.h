#pragma once
// Which contact command a caller's number calls up.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Phone numbers are compared on their last seven digits.
inline constexpr int kCallerDigits = 7;

// The index of the last number in `contact_numbers` whose last digits equal the caller's, so
// that only one recording is played for a caller. Nothing for a caller whose number has no digit
// (a withheld caller), which would otherwise match every number without digits.
std::optional<std::size_t> match_caller(const std::u16string& caller,
                                        const std::vector<std::u16string>& contact_numbers);
