// Backup and restore of the trained commands.
#include "app/document/backup.h"
#include "app/document/document.h"

#include "foundation/file_info.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "ui/forms/wait_cursor.h"

#include "platform/file.h"

namespace {

// Beside the commands folder: the restored files before they go in, and the files they replace
// until the restore is through.
constexpr const char16_t* kStagingFolder = u"%app_path%/commands.restoring";
constexpr const char16_t* kAsideFolder = u"%app_path%/commands.replaced";

bool move_file(const std::u16string& from_folder, const std::u16string& to_folder,
               const std::u16string& name) {
    return MoveFileW(os::expand_path(os::join_path(from_folder, name)).c_str(),
                     os::expand_path(os::join_path(to_folder, name)).c_str());
}

// Moves the named files; on a failure moves back those already moved and returns false.
bool move_files(const std::u16string& from, const std::u16string& to,
                const std::vector<std::u16string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (move_file(from, to, names[i]))
            continue;
        os::log_stream() << "Document::restore: " << names[i] << " could not be moved\n";
        while (i-- > 0)
            move_file(to, from, names[i]);
        return false;
    }
    return true;
}

// The commands folder's files (but a damaged commands.xml kept aside) go aside, the staged ones
// take their place; any failure puts the old ones back.
bool put_in_place() {
    std::vector<std::u16string> old_files;
    for (const std::u16string& name : folder_files(kCommandsFolder))
        if (is_backed_up_file(name))
            old_files.push_back(name);
    const std::vector<std::u16string> new_files = folder_files(kStagingFolder);
    remove_folder(kAsideFolder);
    os::create_directories(kAsideFolder);
    os::create_directories(kCommandsFolder);
    if (!move_files(kCommandsFolder, kAsideFolder, old_files))
        return false;
    if (!move_files(kStagingFolder, kCommandsFolder, new_files)) {
        move_files(kAsideFolder, kCommandsFolder, old_files);
        return false;
    }
    remove_folder(kAsideFolder);
    return true;
}

} // namespace

bool Document::backup(const std::u16string& path) {
    ui::WaitCursor wait;
    const bool written = write_backup(path, kCommandsFolder);
    if (!written)
        os::log_stream() << "Document::backup: " << path << " was not written\n";
    return written;
}

bool Document::restore(const std::u16string& path) {
    ui::WaitCursor wait;
    const bool restored = stage_backup(path, kStagingFolder) && put_in_place();
    remove_folder(kStagingFolder);
    if (!restored)
        return false;
    load_commands();
    build_available();
    return true;
}
