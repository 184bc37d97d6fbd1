/*
 * Stores an installation's progress as text: a phase line, a root line and then the manifest in
 * its own format. Writing replaces the file whole. Reading accepts it only if both lines, the
 * manifest, the root folder and the application's name pass their checks. The file name carries
 * the application's name, so listing the folder is enough to find interrupted installations.
 */
#include "device/programs/installer/install_journal.h"

#include "device/programs/installer/install_files.h"
#include "device/programs/installer/install_record.h"

#include "platform/file.h"

namespace installer {
namespace {

// 16 MiB; read_whole refuses a larger file before making a buffer for it.
constexpr std::size_t kLargestJournal = 16u << 20;
constexpr const char16_t* kJournalEnding = u".installing";

std::u16string journal_path(const std::u16string& application) {
    return join(kRecordFolder, application + kJournalEnding);
}

// The first line of `text` without its end, and `text` after it.
std::string take_line(std::string_view& text) {
    // Without a newline the rest of the text is the line, and both min calls keep the cut within
    // the text, which then becomes empty.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string line(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    return line;
}

} // namespace

bool write_journal(const std::u16string& application, const Journal& journal) {
    // The result is not needed: without the folder, replace_whole fails and reports it.
    make_folders(kRecordFolder);
    const std::string text =
        std::string("Phase=") + (journal.phase == JournalPhase::moving ? "moving" : "preparing") +
        "\nRoot=" + narrow(journal.root) + "\n" + write_manifest(journal.manifest);
    return replace_whole(journal_path(application), text);
}

bool read_journal(const std::u16string& application, Journal& journal) {
    std::string bytes;
    if (!read_whole(journal_path(application), bytes, kLargestJournal))
        return false;
    std::string_view text = bytes;
    const std::string phase = take_line(text);
    const std::string root = take_line(text);
    std::string error;
    // The lines are taken in the order write_journal puts them, and what remains goes to
    // read_manifest. `journal` may be partly filled when this returns false.
    if ((phase != "Phase=preparing" && phase != "Phase=moving") || root.rfind("Root=", 0) != 0 ||
        !read_manifest(text, journal.manifest, error))
        return false;
    journal.phase = phase == "Phase=moving" ? JournalPhase::moving : JournalPhase::preparing;
    journal.root = widen(root.substr(5));
    // The manifest must name the application the file was looked up by, ignoring case, so a
    // renamed journal is not taken for another program's.
    return is_program_files(journal.root) &&
           same_path(widen(journal.manifest.application), application);
}

bool clear_journal(const std::u16string& application) {
    // A failed delete still counts as success when there was no journal to delete.
    return DeleteFileW(journal_path(application).c_str()) || !exists(journal_path(application));
}

std::vector<std::u16string> journaled_applications() {
    std::vector<std::u16string> out;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(join(kRecordFolder, u"*.installing").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    const std::size_t ending = std::char_traits<char16_t>::length(kJournalEnding);
    do {
        const std::u16string name = found.cFileName;
        // "Notes.installing" gives "Notes"; a file called just ".installing" has no application
        // name and is passed over.
        if (name.size() > ending)
            out.push_back(name.substr(0, name.size() - ending));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return out;
}

} // namespace installer
