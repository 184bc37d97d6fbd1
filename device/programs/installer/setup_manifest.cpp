/*
 * Writes a setup manifest as text and reads it back, with the name rules that reading enforces.
 * read_manifest takes the text line by line and collects the values, then checks what depends on
 * several lines after the last one, so the lines may stand in any order. File names go into a set
 * under their name_key, and the setup library and the shortcut targets are looked up there, so
 * case makes no difference between them. Nothing is kept between calls.
 */
#include "device/programs/installer/setup_manifest.h"

#include "platform/kernel.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace installer {

// UTF-8 takes at least one byte for each UTF-16 unit it yields, so a buffer as long as the name in
// bytes is large enough for the conversion.
std::u16string name_key(std::string_view name) {
    std::u16string wide(name.size(), u'\0');
    const int n =
        name.empty() ? 0
                     : MultiByteToWideChar(CP_UTF8, 0, name.data(), int(name.size()),
                                           reinterpret_cast<LPWSTR>(wide.data()), int(wide.size()));
    if (n <= 0 && !name.empty()) {
        // Not UTF-8: its bytes, which no converted name equals.
        std::u16string bytes(1, u'\xFFFF');
        // The marker in front and the skipped upper-casing mean that such names match byte for
        // byte. The bytes E9 41, when refused by the conversion, give U+FFFF U+00E9 U+0041.
        for (char c : name)
            bytes += char16_t(std::uint8_t(c));
        return bytes;
    }
    // Cuts the buffer to what was converted: a two-byte letter fills one of its two units, and the
    // zero left over would otherwise count as part of the key.
    wide.resize(std::size_t(std::max(n, 0)));
    for (char16_t& c : wide)
        c = CharUpperCharW(c);
    return wide;
}

bool same_name(std::string_view a, std::string_view b) {
    return a == b || name_key(a) == name_key(b);
}

// The limit of 250 counts UTF-8 bytes, not letters. Backslashes pass the character test because
// the loop below judges the parts between them.
bool is_inner_name(std::string_view name) {
    if (name.empty() || name.size() > 250)
        return false;
    // The cast matters where char is signed: the bytes of a non-ASCII letter would be negative
    // there and be refused as control characters.
    for (char c : name)
        if (std::uint8_t(c) < 0x20 || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|')
            return false;
    std::size_t start = 0;
    while (true) {
        // Without another backslash find gives npos, which min turns into the end of the name.
        // "Zarni\Talkmesh" gives the parts 0 to 5 and 6 to 14, and the second one ends the loop.
        const std::size_t end = std::min(name.find('\\', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        // An empty part means a leading, doubled or trailing backslash. A dot or space at the end
        // is refused because Win32 paths commonly drop it, which would let two different names
        // reach one file.
        if (part.empty() || part == "." || part == ".." || part.back() == ' ' || part.back() == '.')
            return false;
        if (end == name.size())
            return true;
        start = end + 1;
    }
}

// Values go out as they are, so the caller has to pass names that read_manifest accepts: a line
// break inside one would be read back as the start of another line.
std::string write_manifest(const SetupManifest& m) {
    std::string out = "Application=" + m.application + "\nFolder=" + m.folder + "\n";
    if (!m.setup.empty())
        out += "Setup=" + m.setup + "\n";
    for (const std::string& f : m.files)
        out += "File=" + f + "\n";
    for (const StartShortcut& s : m.shortcuts)
        out += "Shortcut=" + s.name + "|" + s.target + "\n";
    return out;
}

// The manifest is emptied first and filled on the way, so after a false return it may hold part of
// the text and is not to be used. The error is written on failure alone.
bool read_manifest(std::string_view text, SetupManifest& m, std::string& error) {
    m = SetupManifest();
    auto fail = [&](std::string why) {
        error = std::move(why);
        return false;
    };
    std::set<std::u16string> listed; // the files' names without case
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line needs no line break: in "A=1\nB=2" the second line ends at 7, the size,
        // and start becomes 8, which ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        // The first "=" divides the line, so a value may hold more of them: "File=a=b.txt" names
        // "a=b.txt". When Application, Folder or Setup comes twice, the later line wins.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return fail("the setup manifest has a line without \"=\"");
        const std::string_view key = line.substr(0, eq);
        const std::string value(line.substr(eq + 1));
        if (key == "Application") {
            m.application = value;
        } else if (key == "Folder") {
            m.folder = value;
        } else if (key == "Setup") {
            m.setup = value;
        } else if (key == "File") {
            if (!is_inner_name(value))
                return fail("the setup manifest names a file outside its folder: " + value);
            // insert reports false for a key already there, so "Readme.txt" after "README.TXT" is
            // refused: both would land on the same file.
            if (!listed.insert(name_key(value)).second)
                return fail("the setup manifest names a file twice: " + value);
            m.files.push_back(value);
        } else if (key == "Shortcut") {
            // The first bar divides name from target. A further bar stays in the target, which
            // then matches no listed file, since is_inner_name refuses bars.
            const std::size_t bar = value.find('|');
            if (bar == std::string::npos)
                return fail("a shortcut of the setup manifest names no target");
            m.shortcuts.push_back({value.substr(0, bar), value.substr(bar + 1)});
        } else {
            return fail("the setup manifest has an unknown line: " + std::string(key));
        }
    }
    // The name is also the name of the installation's record and registry key.
    if (!is_inner_name(m.application) || m.application.size() > 100 ||
        m.application.find('\\') != std::string::npos)
        return fail("the setup manifest names no application");
    if (!is_inner_name(m.folder))
        return fail("the setup manifest's folder is not a folder under \"\\Program Files\"");
    // "X.staging" is where the installer stages the package of folder "X".
    for (std::size_t start = 0; start <= m.folder.size();) {
        const std::size_t end = std::min(m.folder.find('\\', start), m.folder.size());
        const std::string part = m.folder.substr(start, end - start);
        // The size test has to come first, as the subtraction would wrap around on a shorter part.
        // "X.STAGING" has nine characters, so those from position 1 on are compared, without case.
        if (part.size() >= 8 && same_name(part.substr(part.size() - 8), ".staging"))
            return fail("the setup manifest's folder has a name the installer keeps for itself");
        start = end + 1;
    }
    if (!m.setup.empty() && !listed.count(name_key(m.setup)))
        return fail("the setup library is not among the package's files: " + m.setup);
    // A shortcut line may come before the line of the file it points to, so the targets are looked
    // up once the list is complete. The shortcut's own name has to be a single part, without
    // folders.
    for (const StartShortcut& s : m.shortcuts)
        if (!is_inner_name(s.name) || s.name.find('\\') != std::string::npos ||
            !listed.count(name_key(s.target)))
            return fail("a shortcut of the setup manifest is not a name and a file of the package");
    return true;
}

} // namespace installer
