#pragma once
// The journal of an installation under way, "\Windows\AppMgr\<application>.installing": written
// before the first change and taken away after the last, so that the next start of the
// installer or the shell can finish or undo an installation a kill cut short.
//   preparing  the files are staged, the setup hook's Install_Init may have run, the earlier
//              installation's files are untouched: the way back is the hook's Install_Exit
//   moving     every staged file is whole and the files are moving in: the way on is to move
//              the rest, then the registry, shortcuts, Install_Exit and the record
#include "device/programs/installer/setup_manifest.h"

#include <string>
#include <vector>

namespace installer {

enum class JournalPhase { preparing, moving };

struct Journal {
    JournalPhase phase = JournalPhase::preparing;
    std::u16string root; // the "Program Files" folder it goes under
    SetupManifest manifest;
};

// Replaces the application's journal in one step; false when it could not be written.
bool write_journal(const std::u16string& application, const Journal& journal);
// False when there is none or it does not read as one the installer wrote.
bool read_journal(const std::u16string& application, Journal& journal);
// True when the application has no journal now.
bool clear_journal(const std::u16string& application);
// The applications with a journal.
std::vector<std::u16string> journaled_applications();

} // namespace installer
