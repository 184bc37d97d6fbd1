#pragma once
// The file operations of the installer, on handheld paths ("\" between folders). Names are
// compared as the handheld's file system compares them, without case.
#include <chrono>
#include <string>

namespace installer {

std::u16string join(const std::u16string& folder, const std::u16string& name);
std::u16string parent_of(const std::u16string& path);
bool exists(const std::u16string& path);
// Whether two handheld paths name one file.
bool same_path(const std::u16string& a, const std::u16string& b);
// Whether `path` lies inside `folder` (below it, not the folder itself).
bool is_inside(const std::u16string& path, const std::u16string& folder);

// The whole file, when it holds at most `largest` bytes.
bool read_whole(const std::u16string& path, std::string& out, std::size_t largest);
bool write_whole(const std::u16string& path, const std::string& data);
// Writes beside the file, then takes its name in one step: a kill leaves the old or the new.
bool replace_whole(const std::u16string& path, const std::string& data);

// Creates every missing folder on the way to `folder`; the first it made, or empty, goes to
// `first_made` when given.
bool make_folders(const std::u16string& folder, std::u16string* first_made = nullptr);
// Deletes the folder and everything in it; a folder link is never followed, and stays.
void remove_tree(const std::u16string& folder);
// Removes the folders of `folder` up to `top` that are empty now.
void remove_empty_folders(std::u16string folder, const std::u16string& top);

// Deletes the file, trying again while it is in use until `patience` is over. True when it is
// gone (or was never there).
bool delete_patiently(const std::u16string& path, std::chrono::milliseconds patience);
// True when nothing holds the file (or there is none) before `patience` is over.
bool writable_patiently(const std::u16string& path, std::chrono::milliseconds patience);

} // namespace installer
