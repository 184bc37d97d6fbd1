#pragma once
// How the shell opens what the user chose (a Start-menu entry, a button, a startup shortcut):
// through ShellExecuteEx, with the shell's error box when that fails.
#include <string>
#include <vector>

namespace shell {

// Opens a program, shortcut or document with its parameters. On failure the error box says why;
// false then.
bool open_item(const std::u16string& path, const std::u16string& parameters);

// Opens a command line, cut into program and parameters as a shortcut's is. An empty line opens
// nothing and shows no box; a damaged one shows the box.
bool open_command_line(const std::u16string& line);

struct Shortcut {
    std::u16string name; // the file's name without ".lnk"
    std::u16string path;
};

// The shortcuts ("*.lnk") of the folders, sorted by name whatever the case.
std::vector<Shortcut> shortcuts_in(const std::vector<std::u16string>& folders);

} // namespace shell
