#pragma once
// The device root: the host folder that holds the handheld's file system, registry and settings.
#include "platform/types.h"

#include "../kernel/utf8.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace platform {

// Host path of the device root: $TALKMESH_DEVICE, else ~/.local/share/talkmesh/device. Read on
// every call so that tests can give each case its own root. The root and its standard folders are
// created on first use.
std::string device_root();

// Host folder for the device's own files (registry, settings, log), hidden from handheld paths.
std::string device_private_dir();

// A number that changes whenever the root does: what was built from the root may be kept until
// it changes. Checked as cheaply as the root itself, without copying it.
std::uint64_t device_root_generation();

// Result of mapping a handheld path into the device root.
struct HostPath {
    std::string path;     // host path; existing components resolved case-insensitively
    std::string relative; // the same below the root ("" for the root), for calls kept beneath it
    bool parent_exists;   // every folder above the last component exists
    bool exists;          // the whole path exists
    // The status of what the path names, when the lookup found it by its exact name and it is no
    // link; otherwise nothing.
    std::optional<struct stat> status;
};

// Maps a handheld path ("\My Documents\x.txt"; "/" also separates) to a host path. Lookup is
// case-insensitive (exact first, then a scan of the folder); components that do not exist keep
// the case given. Folders are looked into only beneath the root. Fails with the handheld's error
// for paths of MAX_PATH characters or more (ERROR_FILENAME_EXCED_RANGE), names the handheld
// refuses (ERROR_INVALID_NAME: only dots and spaces, a trailing dot or space, forbidden
// characters), the device's private folder, and folders reached through links leading out of the
// root (ERROR_ACCESS_DENIED).
std::optional<HostPath> map_path(std::u16string_view handheld);

// The handheld path of a host path inside the device root, or nothing when it lies outside.
std::optional<std::u16string> handheld_path_of(const std::string& host);

// Case-insensitive comparison of names with the platform's case tables.
bool names_equal(std::u16string_view a, std::u16string_view b);

} // namespace platform
