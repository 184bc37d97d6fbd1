/*
 * Cuts the caller's number and the contact numbers down to their last digits and looks for equal
 * ones.
 */
#include "app/document/caller_match.h"

#include "app/document/text_helpers.h"

std::optional<std::size_t> match_caller(const std::u16string& caller,
                                        const std::vector<std::u16string>& contact_numbers) {
    const std::u16string key = last_digits(caller, kCallerDigits);
    if (key.empty())
        return std::nullopt;
    std::optional<std::size_t> match;
    // The search does not stop at a hit: with equal digits at 1 and 4, the result is 4.
    for (std::size_t i = 0; i < contact_numbers.size(); ++i)
        if (last_digits(contact_numbers[i], kCallerDigits) == key)
            match = i;
    return match;
}
