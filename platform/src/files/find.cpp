// Folder searches: FindFirstFileW and FindNextFileW over a snapshot taken when the search begins.
#include "beneath.h"
#include "find_object.h"
#include "host_files.h"
#include "storage_cards.h"
#include "wildcard.h"

#include "platform/kernel.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The wildcards * and ? are absent because they are legal in a pattern. Separators need no test,
// as the pattern has already been split at the last one.
bool forbidden_in_pattern(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|';
}

std::u16string sort_key(const WIN32_FIND_DATAW& record) {
    std::u16string key = record.cFileName;
    for (char16_t& c : key)
        c = CharUpperCharW(c);
    return key;
}

// Listings come sorted by name ignoring case; names equal but for case by their exact text.
void sort_records(std::vector<WIN32_FIND_DATAW>& records) {
    // Pairs of key and index are sorted instead of the records, so each key is built once and the
    // large records are copied only at the end. For "b.txt", "A.txt" the pairs (B.TXT, 0), (A.TXT,
    // 1) sort to the indexes 1, 0.
    std::vector<std::pair<std::u16string, std::size_t>> order;
    order.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        order.emplace_back(sort_key(records[i]), i);
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        // "README" and "readme" share a key, so their exact text decides and the capital R, with
        // the lower code, comes first. This keeps the order independent of the host's listing
        // order.
        return std::u16string_view(records[a.second].cFileName) <
               std::u16string_view(records[b.second].cFileName);
    });
    std::vector<WIN32_FIND_DATAW> sorted;
    sorted.reserve(records.size());
    for (const auto& entry : order)
        sorted.push_back(records[entry.second]);
    records = std::move(sorted);
}

// The record of an entry below the root; entries that lead out of it have none.
bool record_for(const std::string& relative, std::u16string_view name, bool top_level,
                WIN32_FIND_DATAW& record) {
    // Sockets, pipes and devices are neither folders nor regular files and so get no record.
    HostEntry entry;
    if (!read_entry_beneath(relative, entry) || (!entry.directory && !entry.regular))
        return false;
    // Storage cards are looked for only directly under the root, where `relative` is a single
    // name.
    if (top_level && entry.directory && is_storage_card(device_root() + "/" + relative))
        entry.attributes |= FILE_ATTRIBUTE_TEMPORARY;
    return fill_find_data(entry, name, record);
}

// The entries of a host folder matching a pattern. The device root's own dot-entries (its private
// folder) are not part of the handheld's file system.
std::vector<WIN32_FIND_DATAW> list_folder(const std::string& folder, std::u16string_view pattern,
                                          bool top_level) {
    std::vector<WIN32_FIND_DATAW> records;
    // A folder that cannot be opened yields an empty list, which open_find then reports with the
    // caller's `none_error`.
    int fd = open_beneath(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return records;
    // On success the stream owns the descriptor and closedir closes it. Only the failure branch
    // may close it directly.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return records;
    }
    while (dirent* entry = readdir(dir)) {
        std::string host_name = entry->d_name;
        if (host_name == "." || host_name == ".." || (top_level && host_name[0] == '.'))
            continue;
        std::u16string name = from_utf8(host_name);
        if (name.empty() || !wildcard_match(pattern, name))
            continue;
        WIN32_FIND_DATAW record;
        // At the top level `folder` is empty and joining would produce "/name", so the bare name
        // is passed.
        if (!record_for(top_level ? host_name : folder + "/" + host_name, name, top_level, record))
            continue;
        struct stat own {};
        // Some file systems report DT_UNKNOWN for an entry, and only then is the extra lookup
        // made. It examines the link itself, whereas the record describes what the link leads to.
        const bool link =
            entry->d_type == DT_LNK ||
            (entry->d_type == DT_UNKNOWN &&
             fstatat(fd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode));
        // The mark lets a caller that walks a tree tell a linked folder from a real one. Links to
        // files are listed as ordinary files.
        if (link && (record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            record.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        records.push_back(record);
    }
    closedir(dir);
    sort_records(records);
    return records;
}

} // namespace

// The lock gives threads sharing a handle different records. At the end the position stays put, so
// further calls keep returning false.
bool FindObject::next(WIN32_FIND_DATAW& record) {
    std::lock_guard<std::mutex> guard(lock_);
    if (next_ >= records_.size())
        return false;
    record = records_[next_++];
    return true;
}

HANDLE open_find(std::vector<WIN32_FIND_DATAW> records, WIN32_FIND_DATAW& first, DWORD none_error) {
    if (records.empty()) {
        SetLastError(none_error);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>(std::move(records));
    WIN32_FIND_DATAW record;
    // Taking the first record here moves the position to 1, so the first find_next returns the
    // second record. It cannot fail, as the list is not empty.
    find->next(record);
    HANDLE handle = insert_handle(find);
    if (!handle)
        return INVALID_HANDLE_VALUE;
    // The caller's record is written only once the handle exists, so a failed search leaves it
    // unchanged.
    first = record;
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL find_next(HANDLE handle, LPWIN32_FIND_DATAW data) {
    std::shared_ptr<FindObject> find = lookup_as<FindObject>(handle);
    if (!find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Tested before next() so that a null pointer does not use up a record.
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!find->next(*data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

} // namespace platform

using namespace platform;

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string_view text = pattern;
    if (text.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    // "\Docs\*.txt" splits into the folder "\Docs" and the name "*.txt"; without a separator the
    // folder is empty. Wildcards are looked for in the name alone.
    std::size_t separator = text.find_last_of(u"\\/");
    std::u16string_view folder =
        separator == std::u16string_view::npos ? std::u16string_view() : text.substr(0, separator);
    std::u16string_view name =
        separator == std::u16string_view::npos ? text : text.substr(separator + 1);
    // A pattern that ends in a separator, such as "\Docs\", names nothing to find.
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (name == u"." || name == u"..") {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    for (char16_t c : name)
        if (forbidden_in_pattern(c)) {
            SetLastError(ERROR_INVALID_NAME);
            return INVALID_HANDLE_VALUE;
        }

    std::vector<WIN32_FIND_DATAW> records;
    if (!has_wildcards(name)) {
        // A plain name finds exactly that entry, under the name it has in its folder.
        std::optional<HostPath> mapped = map_path(text);
        if (!mapped)
            return INVALID_HANDLE_VALUE;
        if (!mapped->exists) {
            SetLastError(missing_error(*mapped));
            return INVALID_HANDLE_VALUE;
        }
        const std::string& host = mapped->relative;
        const bool top_level = host.find('/') == std::string::npos;
        WIN32_FIND_DATAW record;
        // The name comes from the host path, so the caller sees the stored spelling and not its
        // own. For "Docs/a.txt" the slash is at 4 and the name starts at 5. With no slash, npos +
        // 1 wraps to 0 and the whole string is used.
        if (record_for(host, from_utf8(host.substr(host.rfind('/') + 1)), top_level, record))
            records.push_back(record);
        return open_find(std::move(records), *data, ERROR_FILE_NOT_FOUND);
    }

    std::optional<HostPath> mapped = map_path(folder);
    if (!mapped)
        return INVALID_HANDLE_VALUE;
    HostEntry entry;
    // A folder part that is missing, unreadable or really a file gives the same error.
    if (!mapped->exists || !read_entry_beneath(mapped->relative, entry) || !entry.directory) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The whole folder is read now, so entries added or removed later do not affect this search.
    records = list_folder(mapped->relative, name, mapped->relative.empty());
    return open_find(std::move(records), *data, ERROR_FILE_NOT_FOUND);
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
    return find_next(find, data);
}

BOOL FindClose(HANDLE find) {
    // The type is checked first, so passing another kind of handle fails without closing it.
    if (!lookup_as<FindObject>(find) || !close_handle(find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
