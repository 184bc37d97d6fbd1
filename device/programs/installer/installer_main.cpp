// The handheld's installer, "\Windows\wceload.exe", which the shell opens packages with:
//   wceload.exe "<package>" [/noui]
// It asks where to install (the device or a storage card), installs, and says how it went; with
// "/noui" it installs on the device without asking, as the project's scripts do.
#include "device/programs/installer/package_install.h"

#include "platform/dialog.h"
#include "platform/file.h"
#include "platform/program_entry.h"

namespace {

constexpr const char16_t* kCaption = u"Installation";

// The command line's package and switch; quotes around the package are taken off.
void split_command_line(std::u16string line, std::u16string& package, bool& quiet) {
    const std::u16string noui = u"/noui";
    quiet = line.size() >= noui.size() &&
            line.compare(line.size() - noui.size(), noui.size(), noui) == 0;
    if (quiet)
        line.resize(line.size() - noui.size());
    while (!line.empty() && line.back() == u' ')
        line.pop_back();
    while (!line.empty() && line.front() == u' ')
        line.erase(0, 1);
    if (line.size() >= 2 && line.front() == u'"' && line.back() == u'"')
        line = line.substr(1, line.size() - 2);
    package = line;
}

std::u16string first_storage_card() {
    WIN32_FIND_DATAW card{};
    HANDLE find = FindFirstFlashCard(&card);
    if (find == INVALID_HANDLE_VALUE)
        return std::u16string();
    FindClose(find);
    return card.cFileName[0] ? u"\\" + std::u16string(card.cFileName) : std::u16string();
}

int refuse(const std::u16string& package, const std::string& why) {
    MessageBoxW(
        nullptr,
        (u"\"" + package + u"\" cannot be installed: " + installer::widen(why) + u".").c_str(),
        kCaption, MB_OK);
    return 1;
}

} // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    std::u16string package;
    bool quiet = false;
    split_command_line(command_line ? command_line : u"", package, quiet);
    if (package.empty())
        return refuse(u"", "no package was named");
    std::string error;
    const std::u16string application = installer::package_application(package, error);
    if (application.empty())
        return refuse(package, error);

    std::u16string program_files = u"\\Program Files";
    const std::u16string card = quiet ? std::u16string() : first_storage_card();
    if (!card.empty()) {
        const int answer =
            MessageBoxW(nullptr,
                        (u"Install " + application + u" on the storage card \"" + card.substr(1) +
                         u"\"?\n\nYes: the storage card. No: the device's memory.")
                            .c_str(),
                        kCaption, MB_YESNO);
        if (answer == IDYES)
            program_files = card + u"\\Program Files";
    } else if (!quiet && MessageBoxW(nullptr,
                                     (u"Install " + application +
                                      u" in the device's memory (\\Program Files)?")
                                         .c_str(),
                                     kCaption, MB_OKCANCEL) != IDOK) {
        return 2;
    }
    const installer::InstallResult result = installer::install_package(package, program_files);
    if (!result.ok)
        return refuse(package, result.error);
    if (!quiet)
        MessageBoxW(nullptr,
                    (application + u" was installed in \"" + result.folder + u"\".").c_str(),
                    kCaption, MB_OK);
    return 0;
}
