#pragma once
// The device's programmable buttons: on Pocket PC the shell's key entries in the registry, on
// Smartphone the hold-key shortcuts in the Windows folder. One of them may start recognition
// through the launcher; the command a button ran before is kept to give back.
#include "platform/gdi.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

inline constexpr char16_t kShellKeys[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shell\\Keys";

struct ButtonItem {
    // Pocket PC: the button's registry key; empty on Smartphone.
    std::u16string key;
    std::u16string name;
    std::u16string command;
    std::u16string previous_command;
    // Smartphone: the hold key's shortcut file; empty on Pocket PC.
    std::u16string shortcut;
    // Shared by copies; destroyed with the last.
    std::shared_ptr<std::remove_pointer_t<HICON>> icon;
    bool ours = false;

    // The command, the saved command and the icon from the registry or the shortcut.
    void read();
    // The small icon the "Icon" value names ("file,index"), or none.
    void load_icon();
    // Makes the button run the command; the command it ran is kept to give back, unless it
    // already ran one of this program's, whose saved command stays.
    void assign_command(const std::u16string& new_command);
    // Gives the button back the command it ran before (Smartphone: the hold key runs nothing).
    void reset_command();
};

// By display name, ignoring case.
bool button_less(const ButtonItem& a, const ButtonItem& b);
// Whether the command starts with the program folder (an empty folder owns every command).
bool is_our_command(const std::u16string& folder, const std::u16string& command);
// The buttons of the device kind, Pocket PC sorted by name, Smartphone in their fixed order.
std::vector<ButtonItem> enumerate_hardware_buttons(bool smartphone);
std::vector<ButtonItem> enumerate_hardware_buttons();
