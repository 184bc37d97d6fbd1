#pragma once
// What the file dialog shows and decides, apart from its windows: the filters read from the
// caller's text, the places, a folder's entries, and the path a typed name stands for.
#include "platform/window.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::dialog {

struct FileFilter {
    std::u16string description;
    std::vector<std::u16string> patterns; // never empty: "*" when the text gave none
};

// The pairs up to the second NUL, read no further than `max_chars`; nothing when the text does
// not end within them. A null text gives one filter for every file.
std::optional<std::vector<FileFilter>> read_filters(const char16_t* text, std::size_t max_chars);

// The 0-based filter the 1-based `index` names; the first for 0 or an index past the end.
std::size_t filter_at(std::size_t count, DWORD index);

bool filter_matches(const FileFilter& filter, std::u16string_view name);

// "\My Documents", then each storage card's folder.
std::vector<std::u16string> file_places();

struct FolderEntry {
    std::u16string name; // ".." for the way up
    bool folder = false;
};

// The way up (unless `folder` is a place), the sub-folders, then the files the filter matches,
// each group in the listing's order.
std::vector<FolderEntry> list_folder(const std::u16string& folder, const FileFilter& filter,
                                     const std::vector<std::u16string>& places);

// The folder above `folder` ("\A\B" -> "\A").
std::u16string parent_folder(const std::u16string& folder);

// The path the typed name stands for: a name starting with "\" (or "/") is a full path, others
// lie in `folder`; a file name with no "." gets "." + `default_extension` (when not empty).
// Surrounding blanks are dropped. Empty for an empty name.
std::u16string typed_path(const std::u16string& folder, std::u16string_view typed,
                          std::u16string_view default_extension);

// Where the last component starts, and where its extension starts (after the dot; 0 for none).
WORD file_offset(const std::u16string& path);
WORD extension_offset(const std::u16string& path);

} // namespace platform::dialog
