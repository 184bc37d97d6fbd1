#pragma once
// What a command line asks of the main program, given at start or handed over by a later start
// (usually through the launcher). Words are compared case-sensitively.
#include <cstdint>
#include <string>

enum class CommandLineAction {
    Nothing,   // "auto": the autorun start; the window stays where it is
    Recognize, // "recognize": the recognition page
    Magic,     // "magic...": always-on listening on ("magic_on") or off (anything else)
    Contact,   // "contact <id>": the contact commands, with that contact's first row selected
    Front,     // anything else: the main window to the front
};

struct CommandLine {
    CommandLineAction action = CommandLineAction::Front;
    bool magic_on = false;
    // Contact: whether an id other than 0 was read, and the id (ids of 2^31 and more are written
    // negative and mean the same 32-bit id).
    bool has_contact_id = false;
    std::int32_t contact_id = 0;
};

// The text up to its first NUL: a handed-over line may carry its terminator.
std::u16string command_line_text(const std::u16string& text);

CommandLine parse_command_line(const std::u16string& text);
