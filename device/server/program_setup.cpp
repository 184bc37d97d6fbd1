/*
 * Fills the device root with launchers, icons, document classes and, once, the shell's shortcuts
 * and buttons. Launchers and icons are written directly into the host's folders under the root,
 * while the rest goes through the platform's registry and shell calls with handheld paths.
 * Launchers, icons and classes are checked at every start and written only where needed. An empty
 * marker file in the private folder tells whether the shortcuts and buttons were set up before, so
 * that folder must exist by then. A failure is logged and the following steps still run.
 */
#include "device/server/program_setup.h"

#include "device/server/device_log.h"
#include "device/server/root_folder.h"
#include "device/server/shell_messages.h"

#include "platform/file.h"
#include "platform/registry.h"
#include "platform/shell.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace device {
namespace {

struct StandIn {
    const char* handheld; // its name in "\Windows"
    const char* program;  // the device's program beside it
};

constexpr StandIn kStandIns[] = {
    {"ctlpnl.exe", "talkmesh-ctlpnl"},       {"contrast.exe", "talkmesh-contrast"},
    {"backlight.exe", "talkmesh-backlight"}, {"iexplore.exe", "talkmesh-browser"},
    {"tappad.exe", "talkmesh-tappad"},       {"wceload.exe", "talkmesh-wceload"},
    {"poutlook.exe", "talkmesh-contacts"},
};

// The first lines of a launcher the device wrote; anything else in its place is left alone.
constexpr char kMark[] = "#!/bin/sh\n# A system program of the device: ";

// The extension's key names the class, and the class's key holds the command that opens the
// document, with %1 standing for its path.
struct DocumentClass {
    const char16_t* extension;
    const char16_t* class_name;
    const char16_t* command;
};

constexpr DocumentClass kClasses[] = {
    {u".htm", u"htmlfile", u"\"\\Windows\\iexplore.exe\" \"%1\""},
    {u".html", u"htmlfile", u"\"\\Windows\\iexplore.exe\" \"%1\""},
    {u".cab", u"cabfile", u"\"\\Windows\\wceload.exe\" \"%1\""},
};

std::string device_folder() {
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. The
    // folder keeps its final slash, letting callers append a name directly.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::string();
    const std::string exe(buffer, std::size_t(n));
    return exe.substr(0, exe.find_last_of('/') + 1);
}

// Quotes text for sh, which expands nothing between single quotes. A quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string single_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A file that cannot be opened reads as empty, so the callers' comparisons see it as different
// from any content that is not empty.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the file whole under another name first, so a reader never meets half of it.
bool write_whole(const std::string& path, const std::string& text, mode_t mode) {
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the target in one step.
    const std::string temporary = path + ".new";
    // O_NOFOLLOW makes the open fail if a link has the temporary name, rather than writing through
    // it. The umask can take bits from the mode given here, so fchmod sets it again in full; a
    // launcher needs its execute bits.
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    // A short write counts as a failure, and the rename happens only after a successful close, so
    // the old file stays in place unless the new one is complete.
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::fchmod(fd, mode);
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void install_stand_ins(const std::string& root, DeviceLog& log) {
    const std::string windows = root + "/Windows";
    ::mkdir(windows.c_str(), 0755);
    struct stat st;
    // A link here could lead the launchers out of the root.
    if (::lstat(windows.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        log.line(windows + " is not a folder; the system programs are not installed");
        return;
    }
    const std::string beside = device_folder();
    for (const StandIn& s : kStandIns) {
        const std::string program = beside + s.program;
        // Without its program a launcher could only fail, so none is written; one from an earlier
        // start is not removed.
        if (::access(program.c_str(), X_OK) != 0) {
            log.line("no " + std::string(s.program) + " beside the device; \\Windows\\" +
                     s.handheld + " is missing");
            continue;
        }
        const std::string path = windows + "/" + s.handheld;
        // The third line reads like exec '/some/folder/talkmesh-ctlpnl' "$@". With exec the
        // program takes over the shell's process and keeps its id, and "$@" hands on each argument
        // unsplit.
        const std::string text =
            std::string(kMark) + s.handheld + "\nexec " + single_quoted(program) + " \"$@\"\n";
        const bool exists = ::lstat(path.c_str(), &st) == 0;
        if (exists) {
            // lstat does not follow links, so a link or folder in this place counts as empty text,
            // lacks the mark and is left alone. A launcher with the mark but other text, as after
            // the device's folder moved, is rewritten.
            const std::string now = S_ISREG(st.st_mode) ? read_file(path) : std::string();
            if (now == text)
                continue;
            if (now.rfind(kMark, 0) != 0) {
                log.line("\\Windows\\" + std::string(s.handheld) +
                         " is not the device's; it is left as it is");
                continue;
            }
        }
        if (!write_whole(path, text, 0755))
            log.line("cannot write " + path + ": " + std::strerror(errno));
    }
}

// The icons generated beside the device, in "\Windows\Icons" where the shell's calls find them.
void install_icons(const std::string& root, DeviceLog& log) {
    namespace fs = std::filesystem;
    const fs::path from = device_folder() + "icons";
    const fs::path to = root + "/Windows/Icons";
    std::error_code error;
    struct stat st;
    if (!fs::is_directory(from, error))
        return;
    ::mkdir(to.c_str(), 0755);
    if (::lstat(to.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        log.line(to.string() + " is not a folder; the icons are not installed");
        return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        if (entry.path().extension() != ".bmp")
            continue;
        const fs::path target = to / entry.path().filename();
        const std::string picture = read_file(entry.path().string());
        // Icons carry no mark: a file of the same name with other content is replaced at the next
        // start, unlike a foreign launcher. Equal pictures are not written again.
        if (read_file(target.string()) != picture && !write_whole(target.string(), picture, 0644))
            log.line("cannot write " + target.string());
    }
}

// Opens for reading only, so asking does not create the key.
bool key_exists(const char16_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Creates the key with any missing parents, or opens it if it is there. The size is in bytes and
// includes the terminating zero: "cabfile" gives (7 + 1) * 2 = 16.
bool set_default(const std::u16string& path, const std::u16string& value) {
    HKEY key = nullptr;
    LONG error = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                 &key, nullptr);
    if (error != ERROR_SUCCESS)
        return false;
    error = RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return error == ERROR_SUCCESS;
}

// Names of the device's own, which are ASCII.
std::string utf8_of(const char16_t* text) {
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

void register_classes(DeviceLog& log) {
    for (const DocumentClass& c : kClasses) {
        // The extension's key alone decides: where it exists, neither it nor the class's command
        // is touched.
        if (key_exists(c.extension))
            continue;
        // If the command cannot be set, the extension is not attempted, so the next start finds it
        // missing and tries again.
        const std::u16string command_key = std::u16string(c.class_name) + u"\\Shell\\Open\\Command";
        // The class first: an extension is only ever set up with its command in place.
        if (!set_default(command_key, c.command) || !set_default(c.extension, c.class_name)) {
            log.line("cannot register the documents " + utf8_of(c.extension));
        }
    }
}

struct Seeded {
    const char16_t* path;
    const char16_t* command_line;
};

// A new root's shortcuts: the Start menu's and the Smartphone's hold keys'.
constexpr Seeded kShortcuts[] = {
    {u"\\Windows\\Start Menu\\Settings.lnk", u"\\Windows\\ctlpnl.exe"},
    {u"\\Windows\\Start Menu\\Programs\\Internet Explorer.lnk", u"\\Windows\\iexplore.exe"},
    {u"\\Windows\\Start Menu\\Programs\\Tap pad.lnk", u"\\Windows\\tappad.exe"},
    {u"\\Windows\\Start Menu\\Programs\\Contacts.lnk", u"\\Windows\\poutlook.exe"},
    {u"\\Windows\\Long_HOME.lnk", u"\\Windows\\ctlpnl.exe"},
    {u"\\Windows\\Long_CAMERA.lnk", u"\\Windows\\tappad.exe"},
    {u"\\Windows\\Long_POC.lnk", u"\\Windows\\ctlpnl.exe"},
    {u"\\Windows\\Long_VolUp.lnk", u"\\Windows\\iexplore.exe"},
};

struct Button {
    const char16_t* subkey;
    const char16_t* name;
    const char16_t* program;
};

// A new root's application buttons, as the shell keeps them.
constexpr Button kButtons[] = {
    {u"40C1", u"Tap pad", u"\\Windows\\tappad.exe"},
    {u"40C2", u"Contacts", u"\\Windows\\poutlook.exe"},
    {u"40C3", u"Internet Explorer", u"\\Windows\\iexplore.exe"},
    {u"40C4", u"Backlight", u"\\Windows\\backlight.exe"},
};

bool set_string(HKEY key, const char16_t* name, const std::u16string& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD((value.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

// Parent folders come before the folders inside them. The results are not checked, since a folder
// may already exist; a shortcut that cannot be made is logged.
void seed_shortcuts(DeviceLog& log) {
    for (const char16_t* folder :
         {u"\\Windows\\Start Menu", u"\\Windows\\Start Menu\\Programs", u"\\Windows\\StartUp"})
        CreateDirectoryW(folder, nullptr);
    for (const Seeded& s : kShortcuts)
        if (!SHCreateShortcut(s.path, s.command_line))
            log.line("cannot make the shortcut " + utf8_of(s.path));
}

void seed_buttons(DeviceLog& log) {
    for (const Button& b : kButtons) {
        const std::u16string path = std::u16string(kButtonsKey) + u"\\" + b.subkey;
        HKEY key = nullptr;
        bool ok = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr) == ERROR_SUCCESS;
        if (ok) {
            // Stops at the first value that fails, and the key is closed either way. The icon is
            // the program's path with an index, such as \Windows\tappad.exe,0.
            ok = set_string(key, u"Name", b.name) &&
                 set_string(key, u"Icon", std::u16string(b.program) + u",0") &&
                 set_string(key, u"", b.program);
            RegCloseKey(key);
        }
        if (!ok)
            log.line("cannot set up the application button " + utf8_of(b.subkey));
    }
}

} // namespace

void set_up_programs(const std::string& root, DeviceLog& log) {
    install_stand_ins(root, log);
    install_icons(root, log);
    register_classes(log);
    // Once, in a new root: what the user changes later stays as it is.
    const std::string seeded = private_folder(root) + "/shell-seeded";
    if (::access(seeded.c_str(), F_OK) != 0) {
        seed_shortcuts(log);
        seed_buttons(log);
        // The marker is made even if a shortcut or button failed, so a failure there is logged
        // once and not retried at the next start.
        const int fd = ::open(seeded.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace device
