#pragma once
// What the user can train, one command type at a time: the magic words, every number of every
// contact, the system commands and the Start menu's shortcuts, or the recorded macros.
#include "app/document/command.h"

#include <string>
#include <vector>

// The order of the commands page: the new-macro entry (no link) first, then trained entries,
// then (among applications) system commands, then by name, code unit by code unit.
bool command_less(const Command& a, const Command& b);

// The files a folder offers as commands: its "*.lnk" files and, when `sub_folders`, every file of
// every folder below it, in a stable (sorted) order.
std::vector<std::u16string> collect_command_files(const std::u16string& folder, bool sub_folders);

// The Start menu folder, expanded; empty when the device cannot name it.
std::u16string start_menu_dir();

// The macro shortcut of a link: a "*.lnk" file directly in the recorder's folder `recorder_dir`.
bool is_macro_link(const std::u16string& link, const std::u16string& recorder_dir);

// Whether a macro's name may go between quotes on the recorder's command line: no quote to end it
// early, no separator to reach another folder, no control character.
bool is_macro_name(const std::u16string& name);
