#pragma once
// Reading a dialog template from memory (the DLGTEMPLATE layout) into plain values, checking every
// count and length against the bytes given.
#include "platform/dialog.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform::dialog {

// A class or a text as a template names it: by a number, or by a text.
struct NameOrNumber {
    bool is_number = false;
    WORD number = 0;
    std::u16string text;
};

struct DialogItem {
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    NameOrNumber class_name;
    NameOrNumber text;
    std::vector<BYTE> creation_data;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrNumber menu;
    NameOrNumber class_name;
    std::u16string title;
    WORD point_size = 0;
    std::u16string face;
    std::vector<DialogItem> items;
};

// The template in `size` bytes, or nothing with the reason in `error` when a count or a text runs
// past the end or beyond the limits of dialog.h.
std::optional<DialogTemplate> parse_dialog_template(const BYTE* data, std::size_t size,
                                                    std::string& error);

} // namespace platform::dialog
