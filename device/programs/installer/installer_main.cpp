// The handheld's installer, "\Windows\wceload.exe", which the shell opens packages with:
//   wceload.exe "<package>" [/noui]
// Its page asks where to install (the device or a storage card), installs, and says how it went;
// with "/noui" it installs on the device without asking, as the project's scripts do.
#include "device/programs/installer/installer_page.h"
#include "device/programs/installer/package_install.h"

#include "platform/dialog.h"
#include "platform/file.h"
#include "platform/program_entry.h"

#include <cstdio>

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

// Says why in a box, or on the standard error when nobody is asked anything.
int refuse(const std::u16string& package, const std::string& why, bool quiet) {
    const std::u16string said =
        u"\"" + package + u"\" cannot be installed: " + installer::widen(why) + u".";
    if (quiet)
        std::fprintf(stderr, "wceload: %s\n", installer::narrow(said).c_str());
    else
        MessageBoxW(nullptr, said.c_str(), kCaption, MB_OK);
    return 1;
}

} // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    std::u16string package;
    bool quiet = false;
    split_command_line(command_line ? command_line : u"", package, quiet);
    if (package.empty())
        return refuse(u"", "no package was named", quiet);
    std::string error;
    // An installation a kill cut short is finished before anything else is looked at.
    if (!installer::finish_interrupted_installs(error))
        return refuse(package, error, quiet);
    const std::u16string application = installer::package_application(package, error);
    if (application.empty())
        return refuse(package, error, quiet);

    if (!quiet) {
        stand_in::run_page(installer::installer_page(package, application, first_storage_card()));
        return installer::installed_ok() ? 0 : 1;
    }
    const installer::InstallResult result = installer::install_package(package, u"\\Program Files");
    if (!result.ok)
        return refuse(package, result.error, quiet);
    return 0;
}
