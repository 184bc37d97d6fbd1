#include "device/programs/installer/package_install.h"

#include "device/programs/installer/cabinet.h"
#include "device/programs/installer/install_files.h"
#include "device/programs/installer/install_journal.h"
#include "device/programs/installer/install_lock.h"
#include "device/programs/installer/install_record.h"
#include "device/programs/installer/setup_manifest.h"

#include "platform/file.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/shell.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <thread>
#include <unordered_map>

namespace installer {
namespace {

using InstallInit = int (*)(HWND, int, int, LPCWSTR, LPCWSTR);
using InstallExit = int (*)(HWND, LPCWSTR, int, int, int, int, int);
using UninstallInit = int (*)(HWND, LPCWSTR);
using UninstallExit = int (*)(HWND);

// A package larger than this is not one of ours.
constexpr std::size_t kLargestPackage = 256u << 20;

struct Package {
    SetupManifest manifest;
    std::vector<CabinetFile> files; // the manifest's files, in its order
};

bool read_package(const std::u16string& path, Package& package, std::string& error) {
    // Reading is bounded by the package's size; a device short of memory still refuses cleanly.
    try {
        std::string bytes;
        if (!read_whole(path, bytes, kLargestPackage)) {
            error = "the package cannot be read";
            return false;
        }
        std::vector<CabinetFile> files;
        if (!read_cabinet(bytes, files, error))
            return false;
        std::unordered_map<std::u16string, std::size_t> held;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!held.emplace(name_key(files[i].name), i).second) {
                error = "the package holds the file " + files[i].name + " twice";
                return false;
            }
        }
        const auto manifest = held.find(name_key(kManifestName));
        if (manifest == held.end()) {
            error = "the package holds no setup manifest";
            return false;
        }
        if (!read_manifest(files[manifest->second].data, package.manifest, error))
            return false;
        for (const std::string& name : package.manifest.files) {
            const auto file = held.find(name_key(name));
            if (file == held.end()) {
                error = "the package lacks its file " + name;
                return false;
            }
            package.files.push_back({name, std::move(files[file->second].data)});
        }
        return true;
    } catch (const std::bad_alloc&) {
        package = Package();
        error = "the package is too large for the memory of the device";
        return false;
    }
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

constexpr const char* kBusy = "another installation or removal is under way; try again when it is "
                              "done";

// One installation as it goes: what the package asks for, and what was there before.
struct Install {
    SetupManifest manifest;
    std::u16string application;
    std::u16string root;    // "\Program Files", or a storage card's
    std::u16string folder;  // where the files go
    std::u16string staging; // beside it, the new files before they go in
    std::u16string hook;    // the setup library's copy, or empty
    Record old;             // the earlier installation's, when this is an upgrade
    bool upgrade = false;
    Record record; // what this one put on the device
    std::chrono::milliseconds patience{0};
};

Install plan(const SetupManifest& manifest, const std::u16string& root,
             std::chrono::milliseconds patience) {
    Install in;
    in.manifest = manifest;
    in.application = widen(manifest.application);
    in.root = root;
    in.folder = join(root, widen(manifest.folder));
    in.staging = in.folder + u".staging";
    in.hook = manifest.setup.empty() ? std::u16string() : hook_path(in.application);
    in.upgrade = read_record(in.application, in.old);
    in.patience = patience;
    in.record.root = root;
    in.record.folder = in.folder;
    in.record.hook = !in.hook.empty();
    return in;
}

// Takes the staging folder away, with the folders staging made that are empty now.
void remove_staging(const Install& in) {
    remove_tree(in.staging);
    remove_empty_folders(parent_of(in.staging), in.root);
}

// ---- the steps of an installation, each with its way back ----

// 1. Everything is written beside its place first; a failure takes it all away again.
bool stage(const Install& in, const std::vector<CabinetFile>& files, std::string& error) {
    remove_tree(in.staging);
    for (const CabinetFile& file : files) {
        const std::u16string target = join(in.staging, widen(file.name));
        if (!make_folders(parent_of(target)) || !write_whole(target, file.data)) {
            remove_staging(in);
            error = "the file " + file.name + " cannot be written";
            return false;
        }
    }
    return true;
}

// 2. The setup hook runs first: it lets go of what the device holds of the earlier
// installation (the Today screen unloads its item). Its way back is the exit hook.
void run_init_hook(const Install& in) {
    if (in.hook.empty())
        return;
    make_folders(kRecordFolder);
    DeleteFileW(in.hook.c_str());
    CopyFileW(join(in.staging, widen(in.manifest.setup)).c_str(), in.hook.c_str(), FALSE);
    call_hook<InstallInit>(in.hook, u"Install_Init", HWND(nullptr), int(!in.upgrade),
                           int(in.upgrade), in.folder.c_str(), u"");
}

// The hook registers what the installation offers.
void run_exit_hook(const Install& in) {
    if (!in.hook.empty() && exists(in.hook))
        call_hook<InstallExit>(in.hook, u"Install_Exit", HWND(nullptr), in.folder.c_str(), 0, 0, 0,
                               0, 0);
}

// The way back from the init hook: an earlier installation gets again what it offered; a first
// one leaves no setup library behind.
void undo_init_hook(const Install& in) {
    if (in.upgrade)
        run_exit_hook(in);
    else if (!in.hook.empty())
        DeleteFileW(in.hook.c_str());
}

// 3. A file of the earlier installation still in use when the time is up cannot be replaced.
bool wait_until_free(const Install& in, std::string& error) {
    for (const std::string& name : in.manifest.files) {
        if (!writable_patiently(join(in.folder, widen(name)), in.patience)) {
            error = "the file " + name + " is in use; close its program and try again";
            return false;
        }
    }
    return true;
}

// 4. The staged files take their places; a file already moved (a start finishing a cut-short
// installation) stays. Files of the earlier installation the new one no longer holds go; one
// that cannot go stays in the record, for the removal.
bool move_in(Install& in, std::string& error) {
    in.record.files.clear();
    make_folders(in.folder);
    for (const std::string& name : in.manifest.files) {
        const std::u16string from = join(in.staging, widen(name));
        const std::u16string to = join(in.folder, widen(name));
        in.record.files.push_back(to);
        if (!exists(from) && exists(to))
            continue;
        if (!make_folders(parent_of(to)) || !delete_patiently(to, in.patience) ||
            !MoveFileW(from.c_str(), to.c_str())) {
            error = "the file " + name +
                    " cannot be put in place now; the installation is finished when the "
                    "installer or the device starts again";
            return false;
        }
    }
    const std::u16string top = in.old.root.empty() ? parent_of(in.old.folder) : in.old.root;
    for (const std::u16string& file : in.old.files) {
        if (std::any_of(in.record.files.begin(), in.record.files.end(),
                        [&](const std::u16string& f) { return same_path(f, file); }))
            continue;
        if (delete_patiently(file, in.patience))
            remove_empty_folders(parent_of(file), top);
        else
            in.record.files.push_back(file);
    }
    return true;
}

// 5. The registry's entry of the installation.
void write_registry(const Install& in) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\Apps\\" + in.application).c_str(), 0,
                        nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(in.folder.c_str()),
                   DWORD((in.folder.size() + 1) * sizeof(char16_t)));
    const DWORD installed = 1;
    RegSetValueExW(key, u"Instl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&installed),
                   sizeof installed);
    RegCloseKey(key);
}

// 6. The Start menu's shortcuts; the earlier installation's that the new one has not go.
void make_shortcuts(Install& in) {
    const std::u16string programs = programs_folder();
    in.record.shortcuts.clear();
    for (const StartShortcut& s : in.manifest.shortcuts) {
        const std::u16string shortcut = join(programs, widen(s.name) + u".lnk");
        DeleteFileW(shortcut.c_str());
        SHCreateShortcut(shortcut.c_str(),
                         (u"\"" + join(in.folder, widen(s.target)) + u"\"").c_str());
        in.record.shortcuts.push_back(shortcut);
    }
    for (const std::u16string& shortcut : in.old.shortcuts)
        if (std::none_of(in.record.shortcuts.begin(), in.record.shortcuts.end(),
                         [&](const std::u16string& s) { return same_path(s, shortcut); }))
            DeleteFileW(shortcut.c_str());
}

// 7. The record the removal follows.
bool write_the_record(const Install& in, std::string& error) {
    make_folders(kRecordFolder);
    if (replace_whole(record_path(in.application), write_record(in.record)))
        return true;
    error = "the installation's record cannot be written";
    return false;
}

// From the moment the files start to move in, the installation is carried to its end, by this
// installer or, after a kill, by the next start of the installer or the shell.
bool finish_moving_in(Install& in, std::string& error) {
    const bool moved = move_in(in, error);
    if (moved) {
        write_registry(in);
        make_shortcuts(in);
    }
    // The Today item comes back either way.
    run_exit_hook(in);
    if (!moved || !write_the_record(in, error))
        return false;
    remove_staging(in);
    return clear_journal(in.application);
}

// Finishes or undoes one cut-short installation. The lock is held.
bool finish_one(const std::u16string& application, std::string& error) {
    Journal journal;
    if (!read_journal(application, journal)) {
        // A journal that does not read was never finished being written: nothing had moved.
        clear_journal(application);
        return true;
    }
    Install in = plan(journal.manifest, journal.root, std::chrono::seconds(1));
    if (journal.phase == JournalPhase::preparing) {
        undo_init_hook(in);
        remove_staging(in);
        return clear_journal(application);
    }
    return finish_moving_in(in, error);
}

bool finish_all_locked(std::string& error) {
    bool all = true;
    for (const std::u16string& application : journaled_applications()) {
        std::fprintf(stderr, "installer: the installation of %s was cut short; it is finished\n",
                     narrow(application).c_str());
        all = finish_one(application, error) && all;
    }
    return all;
}

} // namespace

std::u16string package_application(const std::u16string& package, std::string& error) {
    Package p;
    return read_package(package, p, error) ? widen(p.manifest.application) : std::u16string();
}

bool finish_interrupted_installs(std::string& error, std::chrono::milliseconds patience) {
    if (journaled_applications().empty())
        return true;
    InstallerLock lock(patience);
    if (!lock.held()) {
        error = kBusy;
        return false;
    }
    return finish_all_locked(error);
}

InstallResult install_package(const std::u16string& path, const std::u16string& program_files,
                              std::chrono::milliseconds patience) {
    InstallResult result;
    Package package;
    if (!read_package(path, package, result.error))
        return result;
    InstallerLock lock(patience);
    if (!lock.held()) {
        result.error = kBusy;
        return result;
    }
    if (!finish_all_locked(result.error))
        return result;
    Install in = plan(package.manifest, program_files, patience);
    result.application = in.application;
    result.folder = in.folder;

    if (!write_journal(in.application, {JournalPhase::preparing, in.root, in.manifest})) {
        result.error = "the installation's journal cannot be written";
        return result;
    }
    if (!stage(in, package.files, result.error)) {
        clear_journal(in.application);
        return result;
    }
    package.files.clear();
    run_init_hook(in);
    // Nothing is changed when a file is in use, and the hook registers again what the earlier
    // installation offered.
    if (!wait_until_free(in, result.error) ||
        !write_journal(in.application, {JournalPhase::moving, in.root, in.manifest})) {
        if (result.error.empty())
            result.error = "the installation's journal cannot be written";
        undo_init_hook(in);
        remove_staging(in);
        clear_journal(in.application);
        return result;
    }
    result.ok = finish_moving_in(in, result.error);
    return result;
}

RemoveResult remove_application(const std::u16string& application,
                                std::chrono::milliseconds patience) {
    RemoveResult result;
    InstallerLock lock(patience);
    if (!lock.held()) {
        result.error = kBusy;
        return result;
    }
    if (!finish_all_locked(result.error))
        return result;
    Record record;
    if (!read_record(application, record)) {
        if (!exists(record_path(application))) {
            result.error = "it has no installation record";
            return result;
        }
        // A damaged record deletes none of the files; the entry itself goes.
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
    if (!record.folder.empty())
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
