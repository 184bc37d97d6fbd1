#pragma once
// Path text: one leading macro ("%app_path%", "%my_documents%", ...) and "/" or "\" separators,
// expanded just before every platform access.
#include <string>

namespace os {

// Text that names no file: what a path with a macro that cannot be resolved expands to, so that
// every platform call on it fails instead of reaching another folder.
inline constexpr const char16_t* kUnresolvedPath = u"<unresolved path macro>";

std::u16string expand_macros(const std::u16string& path);
std::u16string expand_path(const std::u16string& path);
// As expand_path, but false when a macro cannot be resolved.
bool try_expand_path(const std::u16string& path, std::u16string& out);

std::u16string get_app_path();
std::u16string special_folder(int csidl);

int extension_pos(const std::u16string& path);
std::u16string strip_extension(const std::u16string& path);
std::u16string strip_trailing_slash(const std::u16string& path);
std::u16string dir_part(const std::u16string& path);
std::u16string file_name_part(const std::u16string& path);
std::u16string base_name(const std::u16string& path);
std::u16string parent_dir(const std::u16string& path);
std::u16string join_path(const std::u16string& dir, const std::u16string& name);
std::u16string normalize_path(const std::u16string& path);
bool paths_equal(const std::u16string& a, const std::u16string& b);
// True when `prefix` names the path itself or a folder above it (whole components only).
bool is_path_prefix(const std::u16string& prefix, const std::u16string& path);

} // namespace os
