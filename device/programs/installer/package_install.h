#pragma once
// Installing a package and removing what it installed, in the device root the platform serves.
// An installation reads and checks the whole package first, copies it into a staging folder,
// and only then moves it into place, so a refused package leaves nothing behind. Each
// installation keeps a record in "\Windows\AppMgr" that its removal follows.
#include <chrono>
#include <string>
#include <vector>

namespace installer {

inline constexpr const char16_t* kRecordFolder = u"\\Windows\\AppMgr";
inline constexpr const char16_t* kAppsKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\";

struct InstallResult {
    bool ok = false;
    std::u16string application;
    std::u16string folder; // where it went
    std::string error;     // why it was refused
};

// The package's application name, or empty with `error` set when it cannot be read.
std::u16string package_application(const std::u16string& package, std::string& error);

// Installs under `program_files` ("\Program Files", or a storage card's "Program Files"). The
// setup hook's Install_Init runs before the earlier installation's files are replaced; one still
// in use is waited for until `patience` is over, and then refuses the installation.
InstallResult install_package(const std::u16string& package, const std::u16string& program_files,
                              std::chrono::milliseconds patience = std::chrono::seconds(5));

struct RemoveResult {
    bool ok = false;
    std::vector<std::u16string> left; // files still in use when the time was up
    std::string error;
};

// Removes an installed application. A file in use is tried again until `patience` is over.
RemoveResult remove_application(const std::u16string& application,
                                std::chrono::milliseconds patience = std::chrono::seconds(5));

// The applications that have an installation record, sorted.
std::vector<std::u16string> installed_applications();

std::u16string widen(const std::string& utf8);
std::string narrow(const std::u16string& text);

} // namespace installer
