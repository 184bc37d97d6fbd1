#include "device/programs/installer/package_install.h"

#include "device/programs/installer/cabinet.h"
#include "device/programs/installer/setup_manifest.h"

#include "platform/file.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/shell.h"

#include <algorithm>
#include <thread>

namespace installer {
namespace {

using InstallInit = int (*)(HWND, int, int, LPCWSTR, LPCWSTR);
using InstallExit = int (*)(HWND, LPCWSTR, int, int, int, int, int);
using UninstallInit = int (*)(HWND, LPCWSTR);
using UninstallExit = int (*)(HWND);

// A package larger than this is not one of ours.
constexpr DWORD kLargestPackage = 256u << 20;
constexpr auto kRetryPause = std::chrono::milliseconds(100);

struct Package {
    SetupManifest manifest;
    std::vector<CabinetFile> files; // the manifest's files, in its order
};

std::u16string join(const std::u16string& folder, const std::u16string& name) {
    return folder + u"\\" + name;
}

std::u16string parent_of(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

bool exists(const std::u16string& path) {
    return GetFileAttributesW(path.c_str()) != 0xFFFFFFFF;
}

bool read_whole(const std::u16string& path, std::string& out) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const DWORD size = GetFileSize(file, nullptr);
    bool ok = size != 0xFFFFFFFF && size <= kLargestPackage;
    if (ok) {
        out.resize(size);
        DWORD read = 0;
        ok = size == 0 || (ReadFile(file, out.data(), size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    return ok;
}

bool write_whole(const std::u16string& path, const std::string& data) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        data.empty() || (WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr) &&
                         written == data.size());
    return CloseHandle(file) && ok;
}

// Creates every missing folder on the way to `folder`.
bool make_folders(const std::u16string& folder) {
    if (folder.empty() || exists(folder))
        return true;
    return make_folders(parent_of(folder)) && CreateDirectoryW(folder.c_str(), nullptr);
}

void remove_tree(const std::u16string& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(join(folder, u"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string name = found.cFileName;
            if (name == u"." || name == u"..")
                continue;
            const std::u16string path = join(folder, name);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                remove_tree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// Removes the folders of `path` up to `top` that are empty now.
void remove_empty_folders(std::u16string folder, const std::u16string& top) {
    while (folder.size() > top.size() && RemoveDirectoryW(folder.c_str()))
        folder = parent_of(folder);
}

bool read_package(const std::u16string& path, Package& package, std::string& error) {
    std::string bytes;
    if (!read_whole(path, bytes)) {
        error = "the package cannot be read";
        return false;
    }
    std::vector<CabinetFile> files;
    if (!read_cabinet(bytes, files, error))
        return false;
    const auto manifest = std::find_if(
        files.begin(), files.end(), [](const CabinetFile& f) { return f.name == kManifestName; });
    if (manifest == files.end()) {
        error = "the package holds no setup manifest";
        return false;
    }
    if (!read_manifest(manifest->data, package.manifest, error))
        return false;
    for (const std::string& name : package.manifest.files) {
        const auto file = std::find_if(files.begin(), files.end(),
                                       [&](const CabinetFile& f) { return f.name == name; });
        if (file == files.end()) {
            error = "the package lacks its file " + name;
            return false;
        }
        package.files.push_back(std::move(*file));
    }
    return true;
}

std::u16string record_path(const std::u16string& application) {
    return join(kRecordFolder, application + u".txt");
}

std::u16string hook_path(const std::u16string& application) {
    return join(kRecordFolder, application + u".dll");
}

// What an installation put on the device, for its removal.
struct Record {
    std::u16string root; // the "Program Files" folder it went under
    std::u16string folder;
    std::vector<std::u16string> files; // full paths
    std::vector<std::u16string> shortcuts;
    bool hook = false;
};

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

bool read_record(const std::u16string& application, Record& r) {
    std::string text;
    if (!read_whole(record_path(application), text))
        return false;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::u16string value = widen(line.substr(eq + 1));
        if (key == "Root")
            r.root = value;
        else if (key == "Folder")
            r.folder = value;
        else if (key == "Setup")
            r.hook = true;
        else if (key == "File")
            r.files.push_back(value);
        else if (key == "Shortcut")
            r.shortcuts.push_back(value);
    }
    return !r.folder.empty();
}

// Runs one hook of an application's setup library, when it has one.
template <typename Hook, typename... Args>
void call_hook(const std::u16string& library, const char16_t* name, Args... args) {
    HMODULE module = LoadLibraryW(library.c_str());
    if (!module)
        return;
    if (auto hook = reinterpret_cast<Hook>(GetProcAddressW(module, name)))
        hook(args...);
    FreeLibrary(module);
}

bool delete_patiently(const std::u16string& path, std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!DeleteFileW(path.c_str())) {
        if (!exists(path))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(kRetryPause);
    }
    return true;
}

// True when nothing holds the file (or there is none) before `patience` is over.
bool writable_patiently(const std::u16string& path, std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        HANDLE probe =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            CloseHandle(probe);
            return true;
        }
        if (!exists(path))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(kRetryPause);
    }
}

} // namespace

std::u16string widen(const std::string& utf8) {
    if (utf8.empty())
        return std::u16string();
    std::u16string out(utf8.size(), u'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()),
                                      reinterpret_cast<LPWSTR>(out.data()), int(out.size()));
    out.resize(std::size_t(std::max(n, 0)));
    return out;
}

std::string narrow(const std::u16string& text) {
    if (text.empty())
        return std::string();
    std::string out(text.size() * 3, '\0');
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(text.data()), int(text.size()),
                            out.data(), int(out.size()), nullptr, nullptr);
    out.resize(std::size_t(std::max(n, 0)));
    return out;
}

std::u16string package_application(const std::u16string& package, std::string& error) {
    Package p;
    return read_package(package, p, error) ? widen(p.manifest.application) : std::u16string();
}

InstallResult install_package(const std::u16string& path, const std::u16string& program_files,
                              std::chrono::milliseconds patience) {
    InstallResult result;
    Package package;
    if (!read_package(path, package, result.error))
        return result;
    const SetupManifest& m = package.manifest;
    result.application = widen(m.application);
    result.folder = join(program_files, widen(m.folder));
    const std::u16string staging = result.folder + u".staging";

    // Everything is written beside its place first; a failure takes the staging folder away.
    remove_tree(staging);
    for (const CabinetFile& file : package.files) {
        const std::u16string target = join(staging, widen(file.name));
        if (!make_folders(parent_of(target)) || !write_whole(target, file.data)) {
            remove_tree(staging);
            result.error = "the file " + file.name + " cannot be written";
            return result;
        }
    }
    Record old;
    const bool upgrade = read_record(result.application, old);
    // The setup hook runs first: it lets go of what the device holds of the earlier
    // installation (the Today screen unloads its item).
    const std::u16string hook = m.setup.empty() ? std::u16string() : hook_path(result.application);
    if (!hook.empty()) {
        make_folders(kRecordFolder);
        DeleteFileW(hook.c_str());
        CopyFileW(join(staging, widen(m.setup)).c_str(), hook.c_str(), FALSE);
        call_hook<InstallInit>(hook, u"Install_Init", HWND(nullptr), int(!upgrade), int(upgrade),
                               result.folder.c_str(), u"");
    }
    // A file of the earlier installation still in use when the time is up cannot be replaced:
    // nothing is changed, and the hook registers again what the earlier installation offered.
    for (const std::string& name : m.files) {
        const std::u16string target = join(result.folder, widen(name));
        if (writable_patiently(target, patience))
            continue;
        remove_tree(staging);
        if (!hook.empty())
            call_hook<InstallExit>(hook, u"Install_Exit", HWND(nullptr), result.folder.c_str(), 0,
                                   0, 0, 0, 0);
        result.error = "the file " + name + " is in use; close its program and try again";
        return result;
    }

    Record record;
    record.root = program_files;
    record.folder = result.folder;
    record.hook = !hook.empty();
    make_folders(result.folder);
    for (const std::string& name : m.files) {
        const std::u16string from = join(staging, widen(name));
        const std::u16string to = join(result.folder, widen(name));
        make_folders(parent_of(to));
        if (exists(to))
            DeleteFileW(to.c_str());
        MoveFileW(from.c_str(), to.c_str());
        record.files.push_back(to);
    }
    remove_tree(staging);
    // Files of the earlier installation that the new one no longer holds go.
    for (const std::u16string& file : old.files)
        if (std::find(record.files.begin(), record.files.end(), file) == record.files.end() &&
            DeleteFileW(file.c_str()))
            remove_empty_folders(parent_of(file),
                                 old.root.empty() ? parent_of(old.folder) : old.root);

    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\Apps\\" + result.application).c_str(), 0,
                        nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, u"InstallDir", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(result.folder.c_str()),
                       DWORD((result.folder.size() + 1) * sizeof(char16_t)));
        const DWORD installed = 1;
        RegSetValueExW(key, u"Instl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&installed),
                       sizeof installed);
        RegCloseKey(key);
    }

    WCHAR programs[MAX_PATH] = {};
    SHGetSpecialFolderPath(nullptr, programs, CSIDL_PROGRAMS, TRUE);
    for (const StartShortcut& s : m.shortcuts) {
        const std::u16string shortcut = join(programs, widen(s.name) + u".lnk");
        DeleteFileW(shortcut.c_str());
        SHCreateShortcut(shortcut.c_str(),
                         (u"\"" + join(result.folder, widen(s.target)) + u"\"").c_str());
        record.shortcuts.push_back(shortcut);
    }
    for (const std::u16string& shortcut : old.shortcuts)
        if (std::find(record.shortcuts.begin(), record.shortcuts.end(), shortcut) ==
            record.shortcuts.end())
            DeleteFileW(shortcut.c_str());

    if (!hook.empty())
        call_hook<InstallExit>(hook, u"Install_Exit", HWND(nullptr), result.folder.c_str(), 0, 0, 0,
                               0, 0);
    make_folders(kRecordFolder);
    write_whole(record_path(result.application), write_record(record));
    result.ok = true;
    return result;
}

RemoveResult remove_application(const std::u16string& application,
                                std::chrono::milliseconds patience) {
    RemoveResult result;
    Record record;
    if (!read_record(application, record)) {
        result.error = "it has no installation record";
        return result;
    }
    const std::u16string hook = hook_path(application);
    if (record.hook)
        call_hook<UninstallInit>(hook, u"Uninstall_Init", HWND(nullptr), record.folder.c_str());
    const std::u16string top = record.root.empty() ? parent_of(record.folder) : record.root;
    for (const std::u16string& file : record.files) {
        if (!delete_patiently(file, patience))
            result.left.push_back(file);
        else
            remove_empty_folders(parent_of(file), top);
    }
    remove_empty_folders(record.folder, top);
    for (const std::u16string& shortcut : record.shortcuts)
        DeleteFileW(shortcut.c_str());
    if (record.hook) {
        call_hook<UninstallExit>(hook, u"Uninstall_Exit", HWND(nullptr));
        DeleteFileW(hook.c_str());
    }
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\Apps\\" + application).c_str());
    DeleteFileW(record_path(application).c_str());
    result.ok = true;
    return result;
}

std::vector<std::u16string> installed_applications() {
    std::vector<std::u16string> out;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(join(kRecordFolder, u"*.txt").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do {
        const std::u16string name = found.cFileName;
        out.push_back(name.substr(0, name.size() - 4));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace installer
