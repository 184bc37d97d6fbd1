#include "device_root.h"
#include "beneath.h"

#include "platform/kernel.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr const char* kPrivateFolder = ".talkmesh";

const char* const kStandardFolders[] = {
    "Windows",           "Windows/StartUp", "Windows/Start Menu", "Windows/Start Menu/Programs",
    "Windows/Favorites", "Program Files",   "My Documents",       "Temp",
    kPrivateFolder,
};

void make_dirs(const std::string& path) {
    std::string partial;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            mkdir(partial.c_str(), 0755);
        }
    }
}

std::string raw_root() {
    if (const char* env = std::getenv("TALKMESH_DEVICE"); env && *env)
        return env;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else
        home = "/tmp";
    return home + "/.local/share/talkmesh/device";
}

bool is_forbidden_char(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
           c == u'*';
}

// The root as last worked out and the variable it came from. Every registry and file call asks
// for the root: reading the variable again is cheap, trimming and looking the root up in the set
// of prepared ones is not.
struct RootCache {
    std::mutex lock;
    std::set<std::string> prepared;
    bool from_device = false;
    std::string source;
    std::string root;
    std::string private_dir;
    // Changes whenever the root does, so that paths built from it can be kept.
    std::uint64_t generation = 0;
};

RootCache& root_cache() {
    // Never destroyed: calls made while the process ends still find it.
    static auto* cache = new RootCache;
    return *cache;
}

// The cache's root for the variables as they are now, worked out again when they changed.
template <class Take>
auto with_root(Take take) {
    const char* device = std::getenv("TALKMESH_DEVICE");
    const bool from_device = device && *device;
    const char* home = from_device ? nullptr : std::getenv("HOME");
    const char* source = from_device ? device : home ? home : "";
    RootCache& cache = root_cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.root.empty() || cache.from_device != from_device || cache.source != source) {
        std::string root = raw_root();
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        if (cache.prepared.insert(root).second) {
            make_dirs(root);
            for (const char* folder : kStandardFolders)
                make_dirs(root + "/" + folder);
        }
        cache.from_device = from_device;
        cache.source = source;
        cache.root = root;
        cache.private_dir = root + "/" + kPrivateFolder;
        ++cache.generation;
    }
    return take(cache);
}

} // namespace

std::string device_root() {
    return with_root([](const RootCache& cache) { return cache.root; });
}

std::string device_private_dir() {
    return with_root([](const RootCache& cache) { return cache.private_dir; });
}

std::uint64_t device_root_generation() {
    return with_root([](const RootCache& cache) { return cache.generation; });
}

bool names_equal(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && CharUpperCharW(a[i]) != CharUpperCharW(b[i]))
            return false;
    return true;
}

// Finds the entry of the open folder `dir` whose name equals `name` ignoring case; exact match
// first, whose status goes to `exact` when asked for. Links are looked at, never followed.
static std::optional<std::string> find_entry(int dir, const std::string& name,
                                             std::optional<struct stat>* exact = nullptr) {
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (exact)
            *exact = st;
        return name;
    }
    int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return std::nullopt;
    DIR* d = fdopendir(listing);
    if (!d) {
        close(listing);
        return std::nullopt;
    }
    std::u16string wanted = from_utf8(name);
    std::optional<std::string> found;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        if (entry == "." || entry == "..")
            continue;
        if (names_equal(from_utf8(entry), wanted) && (!found || entry < *found))
            found = entry;
    }
    closedir(d);
    return found;
}

// The handheld refuses names made only of dots and spaces, and names ending in either.
static bool refused_name(std::u16string_view component) {
    if (component.back() == u'.' || component.back() == u' ')
        return true;
    for (char16_t c : component)
        if (is_forbidden_char(c))
            return true;
    return false;
}

// The name of a handheld path that starts at `i`, up to the next separator; `i` moves past that
// separator. Doubled and trailing separators give empty names.
static std::u16string_view take_name(std::u16string_view path, std::size_t& i) {
    std::size_t j = i;
    while (j < path.size() && path[j] != u'\\' && path[j] != u'/')
        ++j;
    const std::u16string_view name = path.substr(i, j - i);
    i = j + 1;
    return name;
}

// The mapping of a path whose every name the handheld allows and whose folders all exist in the
// case given: the lookup below takes the exact match first at each step, so these folders are the
// ones it would enter, found here in one walk. Only the last name is looked up as below. Nothing
// for any other path.
static std::optional<HostPath> map_in_exact_folders(std::u16string_view handheld,
                                                    const std::string& root) {
    std::string relative;
    for (std::size_t i = 0; i <= handheld.size();) {
        const std::u16string_view component = take_name(handheld, i);
        if (component.empty())
            continue;
        if (refused_name(component) || (relative.empty() && names_equal(component, u".talkmesh")))
            return std::nullopt;
        relative += (relative.empty() ? "" : "/") + to_utf8(component);
    }
    BeneathEntry last;
    if (relative.empty() || !open_parent_beneath(relative, last))
        return std::nullopt;
    std::optional<struct stat> status;
    const std::optional<std::string> entry = find_entry(last.folder.get(), last.name, &status);
    if (entry)
        relative.replace(relative.size() - last.name.size(), last.name.size(), *entry);
    // A link's status is of the link, not of what it leads to.
    if (status && S_ISLNK(status->st_mode))
        status.reset();
    return HostPath{root + "/" + relative, relative, true, entry.has_value(), status};
}

std::optional<HostPath> map_path(std::u16string_view handheld) {
    if (handheld.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }
    const std::string root = device_root();
    if (std::optional<HostPath> mapped = map_in_exact_folders(handheld, root))
        return mapped;
    std::string relative;
    UniqueFd folder(open_beneath("", O_PATH | O_DIRECTORY));
    bool exists = folder.get() >= 0;
    bool parent_exists = true;
    bool at_root = true;
    std::size_t i = 0;
    while (i <= handheld.size()) {
        const std::u16string_view component = take_name(handheld, i);
        if (component.empty())
            continue;
        if (refused_name(component)) {
            SetLastError(ERROR_INVALID_NAME);
            return std::nullopt;
        }
        if (at_root && names_equal(component, u".talkmesh")) {
            SetLastError(ERROR_ACCESS_DENIED);
            return std::nullopt;
        }
        at_root = false;
        parent_exists = exists;
        std::string name = to_utf8(component);
        if (exists) {
            std::optional<std::string> entry = find_entry(folder.get(), name);
            if (entry)
                name = *entry;
            else
                exists = false;
        }
        relative += relative.empty() ? name : "/" + name;
        if (exists && i < handheld.size()) {
            // A folder is entered only beneath the root; one that is a file ends the lookup.
            folder.reset(open_beneath(relative, O_PATH | O_DIRECTORY));
            if (folder.get() < 0 && leaves_root(errno)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return std::nullopt;
            }
        }
    }
    return HostPath{relative.empty() ? root : root + "/" + relative, relative, parent_exists,
                    exists, std::nullopt};
}

std::optional<std::u16string> handheld_path_of(const std::string& host) {
    char* real_root = realpath(device_root().c_str(), nullptr);
    char* real_host = realpath(host.c_str(), nullptr);
    std::optional<std::u16string> result;
    if (real_root && real_host) {
        std::string root = real_root, path = real_host;
        if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
            path[root.size()] == '/') {
            std::u16string out = from_utf8(path.substr(root.size()));
            for (char16_t& c : out)
                if (c == u'/')
                    c = u'\\';
            result = out;
        }
    }
    std::free(real_root);
    std::free(real_host);
    return result;
}

} // namespace platform
