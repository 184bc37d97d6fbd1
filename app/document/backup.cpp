/*
 * Packs the commands folder into one archive and unpacks such an archive into a staging folder.
 * Writing puts a version entry first, and staging refuses an archive that lacks it or holds
 * another value. Staging goes through the entries twice, once to check and once to extract. The
 * name filters differ by direction: writing leaves names out by a prefix, while staging takes in
 * names of a few known forms.
 */
#include "app/document/backup.h"

#include "app/document/command.h"
#include "app/document/safe_file.h"

#include "foundation/archive_reader.h"
#include "foundation/archive_writer.h"
#include "foundation/file_info.h"
#include "foundation/file_walk.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/text.h"

#include "platform/file.h"

const std::u16string kBackupVersionEntry = u"VOICE_COMMAND_BACKUP_VERSION";

namespace {

// The name must be longer than the suffix, so a file called just ".tag" has no stem and does not
// count.
bool has_suffix(const std::u16string& name, const std::u16string& suffix) {
    return name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Whether an entry of a backup is a restorable file of its commands folder.
bool is_staged_entry(const std::u16string& entry) {
    return os::paths_equal(os::dir_part(entry), kBackupFolder) &&
           is_restorable_file(os::file_name_part(entry));
}

} // namespace

void remove_folder(const std::u16string& folder) {
    for (const std::u16string& name : folder_files(folder))
        os::delete_file(os::join_path(folder, name));
    // Windows removes an empty directory only, so a folder that still holds a sub-folder or an
    // undeletable file stays. The path is expanded first because the system call does not know the
    // program's own placeholders.
    RemoveDirectoryW(os::expand_path(folder).c_str());
}

std::vector<std::u16string> folder_files(const std::u16string& folder) {
    os::FileCollector files(os::FileCollector::FILES);
    os::walk_directory(files, folder, u"*", u"*", false);
    std::vector<std::u16string> names;
    for (const std::u16string& path : files.result())
        names.push_back(os::file_name_part(path));
    return names;
}

bool is_backed_up_file(const std::u16string& name) {
    return !liba::starts_with(name, u"commands.xml.damaged");
}

bool is_restorable_file(const std::u16string& name) {
    if (name == u"commands.xml")
        return true;
    if (!has_suffix(name, u".tag") && !has_suffix(name, u".wav"))
        return false;
    // Both suffixes are four units long, so cutting four leaves the stem: "mail 1.tag" is judged
    // as "mail 1".
    return is_voice_name(name.substr(0, name.size() - 4));
}

bool write_backup(const std::u16string& path, const std::u16string& folder) {
    // Returning false from the function tells replace_file that the temporary archive is not
    // whole. One unreadable file therefore fails the backup instead of being left out of it.
    return replace_file(path, [&](const std::u16string& temporary) {
        os::ArchiveWriter writer(temporary);
        if (!writer.is_open() || !writer.begin_entry(kBackupVersionEntry) ||
            !writer.write_u32(kBackupVersion) || !writer.finish_entry())
            return false;
        for (const std::u16string& name : folder_files(folder)) {
            if (!is_backed_up_file(name))
                continue;
            if (!writer.add_file(os::join_path(folder, name),
                                 std::u16string(kBackupFolder) + u"/" + name)) {
                os::log_stream() << "write_backup: " << name << " could not be read\n";
                return false;
            }
        }
        return writer.finish_entry();
    });
}

bool stage_backup(const std::u16string& path, const std::u16string& staging) {
    os::ArchiveReader reader(path);
    std::uint32_t version = 0;
    if (!reader.contains(kBackupVersionEntry) || !reader.read_u32(version) ||
        version != kBackupVersion) {
        os::log_stream() << "stage_backup: not a backup of version " << kBackupVersion << "\n";
        return false;
    }
    // Every entry must be whole, and a commands list among them, before the first file is
    // written: a backup with nothing to restore would empty the folder.
    reader.restart();
    bool has_commands = false;
    // The loop goes on after commands.xml is found, because damage in a later entry shows up only
    // when the reader gets there.
    while (reader.next_entry())
        has_commands = has_commands || (is_staged_entry(reader.entry_name()) &&
                                        os::file_name_part(reader.entry_name()) == u"commands.xml");
    if (reader.damaged()) {
        os::log_stream() << "stage_backup: the archive is damaged\n";
        return false;
    }
    if (!has_commands) {
        os::log_stream() << "stage_backup: no commands in this backup\n";
        return false;
    }
    // Old staging files go only after the checks, so a refused archive leaves the staging folder
    // untouched.
    remove_folder(staging);
    os::create_directories(staging);
    reader.restart();
    while (reader.next_entry()) {
        const std::u16string& entry = reader.entry_name();
        if (entry == kBackupVersionEntry)
            continue;
        // The target is built from the bare file name, so folders written in an entry cannot steer
        // it out of staging.
        const std::u16string name = os::file_name_part(entry);
        if (!is_staged_entry(entry)) {
            os::log_stream() << "stage_backup: skipped " << entry << "\n";
            continue;
        }
        if (!reader.extract_entry(os::join_path(staging, name))) {
            os::log_stream() << "stage_backup: " << name << " could not be written\n";
            // Half a set must not stay behind to be taken for a whole one.
            remove_folder(staging);
            return false;
        }
    }
    return true;
}
