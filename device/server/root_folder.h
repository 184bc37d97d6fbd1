#pragma once
// The device root a device program serves: given on the command line, else $TALKMESH_DEVICE, else
// ~/.local/share/talkmesh/device (the platform's own rule).
#include <optional>
#include <string>

namespace device {

// The root as given or found, before it is made canonical.
std::string given_root(const std::string& from_command_line);

// The canonical path of the root; with `create`, the root and its private folder are made first.
// Nothing when the folder does not exist (or cannot be made).
std::optional<std::string> canonical_root(const std::string& root, bool create);

// The device's private folder within a canonical root.
std::string private_folder(const std::string& root);

} // namespace device
