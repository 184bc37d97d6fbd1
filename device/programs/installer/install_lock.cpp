/*
 * Holds a file open without sharing for as long as the object lives. The constructor reports no
 * failure, so callers check `held()` before they change anything.
 */
#include "device/programs/installer/install_lock.h"

#include "device/programs/installer/install_files.h"
#include "device/programs/installer/install_record.h"

#include "platform/file.h"

#include <thread>

namespace installer {

InstallerLock::InstallerLock(std::chrono::milliseconds patience)
    : path_(join(kRecordFolder, u"installer.lock")) {
    make_folders(kRecordFolder);
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        file_ = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0,
                            nullptr);
        // The clock is read after the attempt, so even a patience of zero tries once.
        if (held() || std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The file goes with the lock; when another installer holds it already, it stays.
InstallerLock::~InstallerLock() {
    if (!held())
        return;
    CloseHandle(file_);
    // Closing comes first: the handle shares nothing, so the delete would fail while it is open.
    DeleteFileW(path_.c_str());
}

} // namespace installer
