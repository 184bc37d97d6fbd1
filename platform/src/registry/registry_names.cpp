/*
 * Cuts key paths into names and folds them for comparison. A path takes two forms here: a list of
 * names for walking the database, and one folded string that serves as a key into a store's memory
 * of earlier lookups.
 */
#include "registry_names.h"

#include "platform/kernel.h"

#include <algorithm>

namespace platform::registry {

std::u16string fold_name(std::u16string_view text) {
    std::u16string folded(text);
    CharUpperBuffW(folded.data(), DWORD(folded.size()));
    return folded;
}

LONG split_key_path(LPCWSTR path, std::vector<Name>& names) {
    names.clear();
    if (!path)
        return ERROR_SUCCESS;
    std::u16string_view rest(path);
    names.reserve(std::size_t(std::count(rest.begin(), rest.end(), u'\\')) + 1);
    while (!rest.empty()) {
        std::size_t end = rest.find(u'\\');
        std::u16string_view part = rest.substr(0, end);
        // After the last name there is no separator left, so the rest becomes empty and the loop
        // ends.
        rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
        if (part.empty())
            continue;
        if (part.size() > kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
        names.push_back(Name{std::u16string(part), fold_name(part)});
    }
    return ERROR_SUCCESS;
}

std::u16string folded_key_path(LPCWSTR path) {
    std::u16string folded;
    if (!path)
        return folded;
    std::u16string_view rest(path);
    folded.reserve(rest.size() + 1);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // The folding has to agree with fold_name, or a path would miss the entry find_key made
        // from split names.
        if (rest[i] != u'\\')
            folded += CharUpperCharW(rest[i]);
        else if (!folded.empty() && folded.back() != u'\\')
            folded += u'\\';
    }
    // Closes the last name: "\soft\\ware" and "soft\ware\" both give "SOFT\WARE\".
    if (!folded.empty() && folded.back() != u'\\')
        folded += u'\\';
    return folded;
}

LONG parse_value_name(LPCWSTR text, Name& name) {
    std::u16string_view view = text ? std::u16string_view(text) : std::u16string_view();
    if (view.size() > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    name.text.assign(view);
    name.folded = fold_name(view);
    return ERROR_SUCCESS;
}

} // namespace platform::registry
