/*
 * Turns a caller's filter text, folder listings and typed names into the plain values a file
 * dialog shows, keeping nothing between calls. read_filters cuts the text into filters with the
 * help of split_patterns, and list_folder applies one of them through filter_matches while it
 * walks a folder. typed_path builds on join and file_offset to make a full path from a name. Paths
 * are read with either slash, while join adds a backslash.
 */
#include "file_dialog_model.h"

#include "../files/wildcard.h"
#include "platform/file.h"

#include <algorithm>

namespace platform::dialog {
namespace {

bool is_separator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The separator is added when the folder is empty or does not end in one, so "\" and "a" give
// "\a", not "\\a".
std::u16string join(const std::u16string& folder, std::u16string_view name) {
    std::u16string path = folder;
    if (path.empty() || !is_separator(path.back()))
        path += u'\\';
    path += name;
    return path;
}

std::vector<std::u16string> split_patterns(std::u16string_view text) {
    std::vector<std::u16string> patterns;
    std::size_t start = 0;
    // A start equal to the size is still a valid place for substr and gives an empty part, which
    // is dropped. One past the size ends the loop before substr could throw. "*.txt; *.doc;" gives
    // "*.txt" and "*.doc".
    while (start <= text.size()) {
        std::size_t end = text.find(u';', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string_view part = text.substr(start, end - start);
        while (!part.empty() && part.front() == u' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == u' ')
            part.remove_suffix(1);
        if (!part.empty())
            patterns.emplace_back(part);
        start = end + 1;
    }
    if (patterns.empty())
        patterns.emplace_back(u"*");
    return patterns;
}

} // namespace

// The list is description, patterns, description, patterns, then an empty description:
// "Text\0*.txt;*.log\0\0" gives one filter with two patterns. The index is checked against the
// bound before each read, so text without its end NUL is given up, not overrun.
std::optional<std::vector<FileFilter>> read_filters(const char16_t* text, std::size_t max_chars) {
    if (!text)
        return std::vector<FileFilter>{{u"All Files", {u"*"}}};
    std::vector<FileFilter> filters;
    std::size_t i = 0;
    // Reads one NUL-ended text; false when it runs past the bound.
    auto field = [&](std::u16string& out) {
        const std::size_t start = i;
        while (i < max_chars && text[i])
            ++i;
        if (i >= max_chars)
            return false;
        out.assign(text + start, i - start);
        ++i;
        return true;
    };
    for (;;) {
        if (i >= max_chars)
            return std::nullopt;
        // Only an empty description ends the list. An empty pattern text does not: split_patterns
        // turns it into "*" and reading goes on with the next pair.
        if (!text[i])
            break;
        FileFilter filter;
        std::u16string patterns;
        if (!field(filter.description) || !field(patterns))
            return std::nullopt;
        filter.patterns = split_patterns(patterns);
        filters.push_back(std::move(filter));
    }
    if (filters.empty())
        filters.push_back({u"All Files", {u"*"}});
    return filters;
}

// With a count of 0 the answer is still 0, so the caller needs a non-empty list before it indexes;
// read_filters gives one whenever it succeeds. For 3 filters, index 3 gives 2 and index 4 gives 0.
std::size_t filter_at(std::size_t count, DWORD index) {
    return index == 0 || index > count ? 0 : std::size_t(index - 1);
}

bool filter_matches(const FileFilter& filter, std::u16string_view name) {
    return std::any_of(filter.patterns.begin(), filter.patterns.end(),
                       [name](const std::u16string& p) { return wildcard_match(p, name); });
}

std::vector<std::u16string> file_places() {
    std::vector<std::u16string> places{u"\\My Documents"};
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFlashCard(&data);
    if (find == INVALID_HANDLE_VALUE)
        return places;
    do
        places.push_back(u"\\" + std::u16string(data.cFileName));
    while (FindNextFlashCard(find, &data));
    FindClose(find);
    return places;
}

std::vector<FolderEntry> list_folder(const std::u16string& folder, const FileFilter& filter,
                                     const std::vector<std::u16string>& places) {
    // Folders and files are gathered apart because the listing may mix them; the files are
    // appended at the end.
    std::vector<FolderEntry> folders;
    std::vector<FolderEntry> files;
    const bool at_place = std::any_of(places.begin(), places.end(), [&](const std::u16string& p) {
        // A place's name holds no wildcard: matching it is comparing without case.
        return wildcard_match(p, folder);
    });
    // The root "\" has length 1 and gets no way up. When the listing below fails, this entry is
    // still returned, so the user can leave the folder.
    if (!at_place && folder.size() > 1)
        folders.push_back({u"..", true});
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(join(folder, u"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string name(data.cFileName);
            // The way up was decided above, so the listing's own dot entries would only repeat it.
            if (name == u"." || name == u"..")
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                folders.push_back({name, true});
            else if (filter_matches(filter, name))
                files.push_back({name, false});
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

// Three steps: drop trailing separators, drop the last name, drop the separators before it.
// "\A\B\" goes to "\A\B", "\A\", then "\A". The bound of 1 keeps the root's own separator, so "\A"
// gives "\"; a bare "A" runs down to 0 and gives "\" too.
std::u16string parent_folder(const std::u16string& folder) {
    std::size_t end = folder.size();
    while (end > 1 && is_separator(folder[end - 1]))
        --end;
    while (end > 0 && !is_separator(folder[end - 1]))
        --end;
    while (end > 1 && is_separator(folder[end - 1]))
        --end;
    return end == 0 ? std::u16string(u"\\") : folder.substr(0, end);
}

std::u16string typed_path(const std::u16string& folder, std::u16string_view typed,
                          std::u16string_view default_extension) {
    while (!typed.empty() && typed.front() == u' ')
        typed.remove_prefix(1);
    while (!typed.empty() && typed.back() == u' ')
        typed.remove_suffix(1);
    if (typed.empty())
        return u"";
    std::u16string path = is_separator(typed.front()) ? std::u16string(typed) : join(folder, typed);
    // The dot is looked for from the last component on, so one in a folder name does not count:
    // "\a.b\note" with "txt" becomes "\a.b\note.txt". A path that ends in a separator names no
    // file and stays as it is.
    if (!default_extension.empty() && !is_separator(path.back()) &&
        path.find(u'.', file_offset(path)) == std::u16string::npos)
        path += u"." + std::u16string(default_extension);
    return path;
}

WORD file_offset(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return WORD(slash == std::u16string::npos ? 0 : slash + 1);
}

// A dot before the last component belongs to a folder and counts as none. For "\A\b.txt" the file
// offset is 3 and the extension offset 5.
WORD extension_offset(const std::u16string& path) {
    const std::size_t dot = path.rfind(u'.');
    return WORD(dot == std::u16string::npos || dot < file_offset(path) ? 0 : dot + 1);
}

} // namespace platform::dialog
