/*
 * Turns path text that may begin with a macro into a platform path, and cuts, joins and compares
 * such text. Expansion draws on the running module's own path, which is worked out once per
 * process, or on the shell's special folders. A macro that cannot be resolved makes
 * try_expand_path return false, while expand_macros gives back kUnresolvedPath. Comparisons expand
 * both sides first, so a macro and the plain spelling of the same folder match. The cutting
 * helpers look at the text alone and accept both separators.
 */
#include "foundation/path.h"

#include "foundation/log.h"
#include "foundation/text.h"

#include "platform/kernel.h"
#include "platform/shell.h"

#include <mutex>
#include <vector>

namespace os {
namespace {

constexpr DWORD kModuleBuffer = 1024;

// folder carries no trailing separator and name keeps its extension. When too_long is set, all
// three come from the truncated text.
struct ModulePaths {
    std::u16string full;
    std::u16string folder;
    std::u16string name;
    bool too_long = false;
};

// Filled once, by whichever thread comes first.
const ModulePaths& module_paths() {
    static const ModulePaths paths = [] {
        ModulePaths p;
        std::vector<char16_t> buffer(kModuleBuffer, 0);
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), kModuleBuffer);
        // A length equal to the buffer size means the path was cut. The clamp below then keeps
        // 1023 characters and leaves out the terminator's place.
        p.too_long = length >= kModuleBuffer;
        if (length > kModuleBuffer - 1)
            length = kModuleBuffer - 1;
        p.full.assign(buffer.data(), length);
        std::size_t slash = p.full.find_last_of(u"\\/");
        p.folder = slash == std::u16string::npos ? u"" : p.full.substr(0, slash);
        p.name = slash == std::u16string::npos ? p.full : p.full.substr(slash + 1);
        return p;
    }();
    // Raised outside the initialisation; the report's own log path then uses the truncated
    // name instead of raising it again.
    if (paths.too_long && !fatal_report_running())
        gluck(u"get_app_path()", u"path is more then MAX_PATH long");
    return paths;
}

enum class Source { Full, Folder, Name, Special };

// csidl is used only by Source::Special rows; the others carry 0.
struct Macro {
    const char16_t* text;
    Source source;
    int csidl;
};

constexpr Macro kMacros[] = {
    {u"%app_full_name%", Source::Full, 0},  {u"%app_path%", Source::Folder, 0},
    {u"%app_name%", Source::Name, 0},       {u"%my_documents%", Source::Special, 5},
    {u"%windows%", Source::Special, 36},    {u"%startup%", Source::Special, 7},
    {u"%favorites%", Source::Special, 6},   {u"%programs%", Source::Special, 2},
    {u"%start_menu%", Source::Special, 11}, {u"%program_files%", Source::Special, 38},
};

// Only a macro at the very start is replaced; one further in, or a name not in the table, stays as
// ordinary text. On failure out is left unchanged.
bool expand(const std::u16string& path, std::u16string& out) {
    std::u16string result;
    std::size_t rest = 0;
    for (const Macro& macro : kMacros) {
        std::u16string text = macro.text;
        if (!liba::starts_with(path, text))
            continue;
        std::u16string replacement;
        switch (macro.source) {
        case Source::Full:
            replacement = module_paths().full;
            break;
        case Source::Folder:
            replacement = module_paths().folder;
            break;
        case Source::Name:
            replacement = module_paths().name;
            break;
        case Source::Special:
            replacement = special_folder(macro.csidl);
            break;
        }
        // A program stored in the root folder ("\x.exe") has the root as its folder: an empty
        // text, so "%app_path%/skins" is "\skins". A module path that is not known, or that
        // names no folder at all, leaves the macro unresolved.
        const std::u16string& full = module_paths().full;
        const bool known = macro.source == Source::Special ? !replacement.empty()
                           : macro.source == Source::Folder
                               ? full.find_first_of(u"\\/") != std::u16string::npos
                               : !full.empty();
        if (!known)
            return false;
        result = replacement;
        rest = text.size();
        break;
    }
    result.reserve(result.size() + path.size() - rest);
    // Only the text after the macro has its separators converted; the replacement is taken as it
    // is. For a program at "\Apps\x.exe", "%app_path%/skins" becomes "\Apps" followed by "\skins".
    for (std::size_t i = rest; i < path.size(); ++i)
        result += path[i] == u'/' ? u'\\' : path[i];
    out = std::move(result);
    return true;
}

} // namespace

bool try_expand_path(const std::u16string& path, std::u16string& out) {
    return expand(path, out);
}

std::u16string expand_macros(const std::u16string& path) {
    std::u16string out;
    if (!expand(path, out)) {
        // While a fatal report runs, the failure shows only in the returned text, so that
        // expanding a path for the report does not write to the log.
        if (!fatal_report_running())
            log_stream() << "expand_macros: cannot resolve {" << path << "}\n";
        return kUnresolvedPath;
    }
    return out;
}

std::u16string expand_path(const std::u16string& path) {
    return expand_macros(path);
}

std::u16string get_app_path() {
    return module_paths().full;
}

// Empty when the shell does not know the folder or cannot give it as a file system path; expand
// takes that as an unresolved macro.
std::u16string special_folder(int csidl) {
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list)
        return u"";
    char16_t buffer[kModuleBuffer] = {};
    BOOL ok = SHGetPathFromIDList(list, buffer);
    // The caller owns the item list, so it is freed whether or not the conversion worked.
    CoTaskMemFree(list);
    return ok ? std::u16string(buffer) : std::u16string();
}

static std::size_t last_separator(const std::u16string& path) {
    return path.find_last_of(u"\\/");
}

// Index of the dot, or -1. A dot in a folder name does not count: in "\a.b\c" the last dot is at 2
// and the last separator at 4, so there is no extension.
int extension_pos(const std::u16string& path) {
    std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos)
        return -1;
    std::size_t slash = last_separator(path);
    if (slash != std::u16string::npos && slash > dot)
        return -1;
    return int(dot);
}

// A name whose only dot comes first, such as ".txt", has its extension at 0 and becomes empty.
std::u16string strip_extension(const std::u16string& path) {
    int pos = extension_pos(path);
    return pos < 0 ? path : path.substr(0, std::size_t(pos));
}

// Removes one separator at most; the root "\" becomes empty text.
std::u16string strip_trailing_slash(const std::u16string& path) {
    if (!path.empty() && (path.back() == u'\\' || path.back() == u'/'))
        return path.substr(0, path.size() - 1);
    return path;
}

// Keeps the final separator, so dir_part followed by file_name_part gives the whole path back.
std::u16string dir_part(const std::u16string& path) {
    std::size_t slash = last_separator(path);
    return slash == std::u16string::npos ? u"" : path.substr(0, slash + 1);
}

std::u16string file_name_part(const std::u16string& path) {
    std::size_t slash = last_separator(path);
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string base_name(const std::u16string& path) {
    return strip_extension(file_name_part(path));
}

// The trailing separator goes first, otherwise "\a\b\" would come back as its own parent instead
// of "\a\".
std::u16string parent_dir(const std::u16string& path) {
    return dir_part(strip_trailing_slash(path));
}

// An empty dir adds no separator, so a relative name stays relative. The root "\" is stripped to
// nothing and gets its separator back, giving "\name".
std::u16string join_path(const std::u16string& dir, const std::u16string& name) {
    if (dir.empty())
        return name;
    return strip_trailing_slash(dir) + u"\\" + name;
}

// A form for comparing, not for display. Expansion also converts "/" to "\", which is_path_prefix
// relies on when it looks for a component boundary.
std::u16string normalize_path(const std::u16string& path) {
    return liba::to_lower(strip_trailing_slash(expand_macros(path)));
}

bool paths_equal(const std::u16string& a, const std::u16string& b) {
    return normalize_path(a) == normalize_path(b);
}

bool is_path_prefix(const std::u16string& prefix, const std::u16string& path) {
    // The root "\" normalises to empty text, which counts as a prefix of every path.
    const std::u16string p = normalize_path(prefix);
    const std::u16string full = normalize_path(path);
    if (full.size() < p.size() || full.compare(0, p.size(), p) != 0)
        return false;
    // "\Storage Card" is not a prefix of "\Storage Card2\x".
    return full.size() == p.size() || full[p.size()] == u'\\' || p.empty() || p.back() == u'\\';
}

} // namespace os
