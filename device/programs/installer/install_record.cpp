/*
 * Turns an installation's record into "Key=value" lines of UTF-8 and back. Writing trusts the
 * `Record` it gets, while parsing first collects the lines and then checks them from the outside
 * in: the root, the folder inside it, and then the files inside that folder. Shortcuts are checked
 * against the Programs folder instead. The paths of the record and of the setup library's copy are
 * both built from the application's name, so installing and removing find the same files.
 */
#include "device/programs/installer/install_record.h"

#include "device/programs/installer/install_files.h"
#include "device/programs/installer/setup_manifest.h"

#include "platform/kernel.h"
#include "platform/shell.h"

#include <algorithm>

namespace installer {
namespace {

// A record is a few lines a file; one larger than this was not written by the installer.
constexpr std::size_t kLargestRecord = 16u << 20;

// Whether `path` is `folder` + "\" + a relative name that stays inside it.
bool is_inner_path(const std::u16string& path, const std::u16string& folder) {
    // The first test must pass before `substr` runs: it makes sure there is something after the
    // folder, and the 1 skips the backslash.
    return is_inside(path, folder) && is_inner_name(narrow(path.substr(folder.size() + 1)));
}

} // namespace

std::u16string widen(const std::string& utf8) {
    if (utf8.empty())
        return std::u16string();
    // UTF-8 never becomes more UTF-16 units than it has bytes, so this size is enough and is cut
    // down afterwards.
    std::u16string out(utf8.size(), u'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()),
                                      reinterpret_cast<LPWSTR>(out.data()), int(out.size()));
    // A failed conversion returns 0 and so gives an empty string.
    out.resize(std::size_t(std::max(n, 0)));
    return out;
}

std::string narrow(const std::u16string& text) {
    if (text.empty())
        return std::string();
    // One UTF-16 unit needs at most three bytes; a surrogate pair is two units and needs four,
    // within the six reserved.
    std::string out(text.size() * 3, '\0');
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(text.data()), int(text.size()),
                            out.data(), int(out.size()), nullptr, nullptr);
    out.resize(std::size_t(std::max(n, 0)));
    return out;
}

bool is_program_files(const std::u16string& root) {
    if (same_path(root, u"\\Program Files"))
        return true;
    // "\<card>\Program Files"
    const std::u16string card = parent_of(root);
    // The card must be a single folder at the top: "\Storage Card\Program Files" passes,
    // "\A\B\Program Files" does not.
    return card.size() > 1 && card[0] == u'\\' && card.find(u'\\', 1) == std::u16string::npos &&
           is_inner_name(narrow(card.substr(1))) && same_path(root, card + u"\\Program Files");
}

std::string write_record(const Record& r) {
    std::string out = "Root=" + narrow(r.root) + "\nFolder=" + narrow(r.folder) + "\n";
    if (r.hook)
        out += "Setup=1\n";
    for (const std::u16string& f : r.files)
        out += "File=" + narrow(f) + "\n";
    for (const std::u16string& s : r.shortcuts)
        out += "Shortcut=" + narrow(s) + "\n";
    return out;
}

bool parse_record(std::string_view text, const std::u16string& programs, Record& r) {
    r = Record();
    // Held back until the whole text is read, because the folder they are checked against may
    // stand on a later line.
    std::vector<std::u16string> files, shortcuts;
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a line break ends at the text's end; `start` then passes the size
        // and the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Only the first "=" divides the line, so a path may contain others.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq);
        const std::u16string value = widen(std::string(line.substr(eq + 1)));
        if (key == "Root")
            r.root = value;
        else if (key == "Folder")
            r.folder = value;
        else if (key == "Setup")
            r.hook = true;
        else if (key == "File")
            files.push_back(value);
        else if (key == "Shortcut")
            shortcuts.push_back(value);
    }
    // A record without its root is read with the "Program Files" folder its folder is in.
    for (std::size_t slash = r.folder.find(u'\\', 1);
         r.root.empty() && slash != std::u16string::npos; slash = r.folder.find(u'\\', slash + 1))
        if (is_program_files(r.folder.substr(0, slash)))
            r.root = r.folder.substr(0, slash);
    if (!is_program_files(r.root) || !is_inner_path(r.folder, r.root)) {
        // `remove_application` carries on with the record after a failed parse; with no folder and
        // no files in it, it deletes no installed file.
        r.folder.clear();
        return false;
    }
    for (std::u16string& f : files)
        if (is_inner_path(f, r.folder))
            r.files.push_back(std::move(f));
    for (std::u16string& s : shortcuts) {
        // A shortcut outside `programs` gets an empty name, which the length test below refuses,
        // as it does a bare ".lnk". That test also keeps `size() - 4` from wrapping round.
        const std::u16string name = is_inside(s, programs) ? s.substr(programs.size() + 1) : u"";
        if (name.size() > 4 && name.find(u'\\') == std::u16string::npos &&
            same_path(name.substr(name.size() - 4), u".lnk") && is_inner_name(narrow(name)))
            r.shortcuts.push_back(std::move(s));
    }
    return true;
}

std::u16string record_path(const std::u16string& application) {
    return join(kRecordFolder, application + u".txt");
}

std::u16string hook_path(const std::u16string& application) {
    return join(kRecordFolder, application + u".dll");
}

std::u16string programs_folder() {
    WCHAR programs[MAX_PATH] = {};
    SHGetSpecialFolderPath(nullptr, programs, CSIDL_PROGRAMS, TRUE);
    return programs;
}

bool read_record(const std::u16string& application, Record& record) {
    std::string text;
    // When the file cannot be read, parsing is skipped and `record` stays as the caller passed it.
    return read_whole(record_path(application), text, kLargestRecord) &&
           parse_record(text, programs_folder(), record);
}

} // namespace installer
