#pragma once
// Replacing a stored file so that a crash, a kill or a full disk never leaves it half written:
// the new content goes to a file beside it, is flushed to the storage, and takes the old file's
// name in one step.
#include <functional>
#include <string>

// The temporary file beside `path` that replace_file writes.
std::u16string replacement_path(const std::u16string& path);

// `write` fills the temporary path it is given (false when it could not). True when `path` then
// holds the new content; false leaves `path` as it was and removes the temporary file.
bool replace_file(const std::u16string& path,
                  const std::function<bool(const std::u16string& temporary)>& write);

// Renames a damaged file aside as path + ".damaged" (or ".damaged 2", ...), so nothing
// overwrites it; the new name, or empty when it could not be moved.
std::u16string keep_aside(const std::u16string& path);
