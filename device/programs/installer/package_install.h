#pragma once
// Installing a package and removing what it installed, in the device root the platform serves.
// An installation reads and checks the whole package first, copies it into a staging folder,
// and only then moves it into place, so a refused package leaves nothing behind. A journal
// lets the next start finish or undo an installation a kill cut short. Each installation keeps
// a record in "\Windows\AppMgr" that its removal follows.
#include "device/programs/installer/install_record.h"

#include <chrono>
#include <string>
#include <vector>

namespace installer {

inline constexpr const char16_t* kAppsKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\";

struct InstallResult {
    bool ok = false;
    std::u16string application;
    std::u16string folder; // where it went
    std::string error;     // why it was refused
};

// The package's application name, or empty with `error` set when it cannot be read.
std::u16string package_application(const std::u16string& package, std::string& error);

// Finishes, or undoes, installations a kill cut short (see install_journal.h); the installer
// and the shell do it when they start, an installation or a removal before it begins. False
// with `error` set when one is left unfinished.
bool finish_interrupted_installs(std::string& error,
                                 std::chrono::milliseconds patience = std::chrono::seconds(5));

// Installs under `program_files` ("\Program Files", or a storage card's "Program Files"). The
// setup hook's Install_Init runs before the earlier installation's files are replaced; one still
// in use is waited for until `patience` is over, and then refuses the installation. Only one
// installation or removal runs at a time: another waits as long, then is refused.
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

} // namespace installer
