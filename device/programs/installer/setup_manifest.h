#pragma once
// The setup manifest every package holds as "setup.manifest": the application's name, its
// default folder under "\Program Files", its setup library, its files and its Start-menu
// shortcuts. One "key=value" a line; file names are relative, "\" between folders.
#include <string>
#include <string_view>
#include <vector>

namespace installer {

inline constexpr char kManifestName[] = "setup.manifest";

struct StartShortcut {
    std::string name;   // shown in the Start menu, without ".lnk"
    std::string target; // one of the package's files
};

struct SetupManifest {
    std::string application; // "Zarni Talkmesh"
    std::string folder;      // "Zarni\Talkmesh", under "\Program Files"
    std::string setup;       // the setup library among the files, or empty
    std::vector<std::string> files;
    std::vector<StartShortcut> shortcuts;
};

std::string write_manifest(const SetupManifest& manifest);

// False with the reason when a line is unknown, a name leaves its folder or is listed twice (in
// any case), or a shortcut or the setup library names a file the package does not list.
bool read_manifest(std::string_view text, SetupManifest& manifest, std::string& error);

// Whether two of a package's names are one file on the handheld, whose names ignore case.
bool same_name(std::string_view a, std::string_view b);
// The name as the handheld compares it: UTF-16 in upper case.
std::u16string name_key(std::string_view name);

// A relative name that stays inside its folder: no drive, no leading "\", no "." or "..".
bool is_inner_name(std::string_view name);

} // namespace installer
