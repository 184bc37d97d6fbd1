#pragma once
// The record an installation leaves in "\Windows\AppMgr\<application>.txt", which its removal
// follows. A record may be damaged or edited: reading keeps only what the installer could have
// written, so a removal never deletes outside the application's own folder and its shortcuts.
#include <string>
#include <string_view>
#include <vector>

namespace installer {

inline constexpr const char16_t* kRecordFolder = u"\\Windows\\AppMgr";

struct Record {
    std::u16string root;                   // the "Program Files" folder it went under
    std::u16string folder;                 // inside `root`
    std::vector<std::u16string> files;     // full paths, inside `folder`
    std::vector<std::u16string> shortcuts; // full paths of ".lnk" files in `programs`
    bool hook = false;
};

std::string write_record(const Record& record);

// The record in `text`; entries that leave the application's folder, or shortcuts that are not
// links directly in `programs` (the Start menu's Programs folder), are left out. False when it
// names no folder of an installation (then no file or shortcut is kept).
bool parse_record(std::string_view text, const std::u16string& programs, Record& record);

// A "Program Files" folder the installer installs under: the device's or a storage card's.
bool is_program_files(const std::u16string& root);

std::u16string record_path(const std::u16string& application);
std::u16string hook_path(const std::u16string& application);
// The Start menu's Programs folder of this device.
std::u16string programs_folder();
// Reads the application's record; false when there is none or it names no folder.
bool read_record(const std::u16string& application, Record& record);

std::u16string widen(const std::string& utf8);
std::string narrow(const std::u16string& text);

} // namespace installer
