#pragma once
// The check the Today item makes before it builds a window: does the skin file, plain or stored in
// a ZIP package, carry the wanted name and a layout for this screen? Only its 540-byte header is
// read.
#include "ui/draw/point.h"
#include "ui/skin/skin_file.h"

#include <string>

namespace today {

struct ProbedSkinHeader {
    ui::SkinHeader header;
    bool valid = false;
    // Found inside a package: the skin loader reads plain skin files only.
    bool packaged = false;
};

// The text after the extension dot of a file name, empty when there is none.
std::u16string extension_part(const std::u16string& name);

ProbedSkinHeader probe_skin_header(const std::u16string& path);

// The header is valid, names `skin_name` and has a layout for the screen on this platform.
bool check_skin_file(const std::u16string& path, const std::u16string& skin_name, ui::Point screen,
                     bool smartphone);

} // namespace today
