#pragma once
// Backups of the trained commands: an archive holding the version entry, then every file of the
// commands folder as "commands/" + its name.
#include <cstdint>
#include <string>
#include <vector>

extern const std::u16string kBackupVersionEntry;
inline constexpr std::uint32_t kBackupVersion = 100;
inline constexpr const char16_t* kBackupFolder = u"commands";

// Whether a file of the commands folder goes into a backup: all but a damaged commands.xml kept
// aside, which stays where it is.
bool is_backed_up_file(const std::u16string& name);
// Whether a file of a backup may come into the commands folder: commands.xml and the ".tag" and
// ".wav" files of voice names. Anything else could be planted there.
bool is_restorable_file(const std::u16string& name);

// Writes the backup of `folder` (a missing one backs up as empty) to `path`. The archive is
// written beside the target and takes its name only when whole, so a failure leaves any file
// already at `path` as it was and no partial file.
bool write_backup(const std::u16string& path, const std::u16string& folder);

// Checks the whole archive (a backup of this version, every entry whole) before anything is
// written, then extracts the restorable files of its commands folder into `staging`, made
// anew. False when the archive is refused (one without a commands list too) or a file could not
// be written; other entries are skipped.
bool stage_backup(const std::u16string& path, const std::u16string& staging);

// The files directly in a folder (their names), sub-folders left out.
std::vector<std::u16string> folder_files(const std::u16string& folder);
// Deletes the folder's files, then the folder when nothing else is left in it.
void remove_folder(const std::u16string& folder);
