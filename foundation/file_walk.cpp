/*
 * Lists folders and storage cards and hands each path found to a visitor. walk_directory()
 * searches a folder twice, once for files and once for sub-folders, since the two have separate
 * patterns. A false from the visitor ends only the listing in progress: the result of a nested
 * walk is dropped, so the folders above carry on. FileCollector is a visitor that gathers the
 * paths in a vector.
 */
#include "foundation/file_walk.h"

#include "foundation/file_info.h"
#include "foundation/log.h"
#include "foundation/path.h"

#include "platform/file.h"

namespace os {

bool FileVisitor::on_file(const std::u16string&) {
    return true;
}
bool FileVisitor::on_directory(const std::u16string&) {
    return true;
}

bool FileCollector::on_file(const std::u16string& path) {
    if (kind_ != DIRECTORIES)
        result_.push_back(path);
    return true;
}

bool FileCollector::on_directory(const std::u16string& path) {
    if (kind_ == DIRECTORIES)
        result_.push_back(path);
    else if (kind_ == FILES_RECURSIVE)
        walk_directory(*this, path, u"*", u"*", false);
    return true;
}

FindHandle::~FindHandle() {
    if (handle_ != INVALID_HANDLE_VALUE)
        FindClose(handle_);
}

namespace {

// Calls `visit` for each entry of the search; false from it ends the search and is returned.
template <class Visit>
bool each_entry(const std::u16string& dir, const std::u16string& pattern, Visit visit) {
    const std::u16string search = expand_path(join_path(dir, pattern));
    WIN32_FIND_DATAW data{};
    FindHandle find(FindFirstFileW(search.c_str(), &data));
    // A search that finds nothing counts as completed, so a folder without matching files still
    // has its sub-folders listed.
    if (find.get() == INVALID_HANDLE_VALUE)
        return true;
    do {
        if (!visit(data))
            return false;
    } while (FindNextFileW(find.get(), &data));
    return true;
}

} // namespace

bool walk_directory(FileVisitor& visitor, const std::u16string& dir,
                    const std::u16string& file_pattern, const std::u16string& folder_pattern,
                    bool recursive) {
    bool go_on = each_entry(dir, file_pattern, [&](const WIN32_FIND_DATAW& data) {
        // The file pattern can match folders as well; they are left for the second pass.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return true;
        return visitor.on_file(join_path(dir, data.cFileName));
    });
    // A visitor that stops during the files also skips this folder's sub-folders.
    if (!go_on)
        return true;
    each_entry(dir, folder_pattern, [&](const WIN32_FIND_DATAW& data) {
        // A folder link may lead back up: following it could walk the same folders without end.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return true;
        const std::u16string name = data.cFileName;
        // These two entries name the folder itself and its parent; entering them would never end.
        if (name == u"." || name == u"..")
            return true;
        const std::u16string path = join_path(dir, name);
        if (!visitor.on_directory(path))
            return false;
        // The folder pattern applies at each level, so a folder that does not match hides
        // everything below it.
        if (recursive)
            walk_directory(visitor, path, file_pattern, folder_pattern, recursive);
        return true;
    });
    return true;
}

bool find_drives(FileVisitor& visitor) {
    const std::u16string my_documents = expand_path(u"%my_documents%");
    log_stream() << "find_drives: mydoc={" << my_documents << "}\n";
    WIN32_FIND_DATAW data{};
    FindHandle find(FindFirstFlashCard(&data));
    if (find.get() == INVALID_HANDLE_VALUE)
        return true;
    do {
        // The search gives a bare name, and cards sit under the root: "Storage Card" becomes
        // "\Storage Card".
        const std::u16string card = u"\\" + std::u16string(data.cFileName);
        // A card whose space cannot be read reports 0 bytes free and is skipped with the full
        // ones.
        if (!is_path_prefix(card, my_documents) && free_disk_space(card) > 1000000) {
            log_stream() << "returning result={" << card << "}\n";
            if (!visitor.on_directory(card))
                break;
        } else {
            log_stream() << "skipping result={" << card << "}\n";
        }
    } while (FindNextFlashCard(find.get(), &data));
    return true;
}

} // namespace os
