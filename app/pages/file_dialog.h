#pragma once
// The platform's file-open and file-save dialogs as the backup and restore commands use them:
// filters are pairs of a description and patterns, and the result is the chosen path or empty.
#include "platform/types.h"

#include <map>
#include <string>
#include <vector>

namespace ui {
class Form;
}

class FileDialog {
public:
    FileDialog(const std::u16string& title, bool save);
    virtual ~FileDialog() = default;

    // Appends the pattern to the description's patterns.
    void add_filter(const std::u16string& description, const std::u16string& pattern);
    // The chosen full path; empty when the user cancelled or the dialog failed. Every other form
    // of the program is disabled meanwhile.
    std::u16string show(ui::Form* owner, const std::u16string& selected);

    // Each description, NUL, its patterns joined by ";", NUL, in the descriptions' order; the
    // platform reads one more NUL after the last pair (c_str() gives it).
    std::u16string filter_text() const;
    // The 1-based position of the selected description; 0 (the first) when none is equal.
    DWORD filter_index(const std::u16string& selected) const;
    // The extension of the shown filter's first pattern ("vcb" of "*.vcb"); a typed name without
    // one gets it. Empty when that pattern names no plain extension.
    std::u16string default_extension(const std::u16string& selected) const;

    // Ordered by the descriptions' UTF-16 code units.
    std::map<std::u16string, std::vector<std::u16string>> filters;
    bool save;
    std::u16string title;
};
