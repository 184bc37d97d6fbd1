/*
 * Opens files, programs and command lines for the shell and lists the shortcuts of folders.
 * open_command_line splits its line and passes the parts to open_item, which does the launch and
 * tells the user when it fails. shortcuts_in opens nothing: it returns names for display along
 * with paths that open_item can take.
 */
#include "device/programs/shell/shell_open.h"

#include "platform/src/shell/shortcut_text.h"

#include "platform/dialog.h"
#include "platform/file.h"
#include "platform/kernel.h"
#include "platform/shell.h"

#include <algorithm>

namespace shell {
namespace {

std::u16string reason(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return u"It is not on the device.";
    case ERROR_NO_ASSOCIATION:
        return u"No program opens files of this kind.";
    case ERROR_BAD_FORMAT:
        return u"The shortcut is damaged.";
    case ERROR_BAD_EXE_FORMAT:
        return u"It is not a program.";
    default: {
        std::u16string text = u"Error ";
        for (char c : std::to_string(error))
            text += char16_t(c);
        return text + u".";
    }
    }
}

// Folds A to Z alone, so other letters are ordered by their character codes.
char16_t lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool name_less(const Shortcut& a, const Shortcut& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char16_t x, char16_t y) { return lower(x) < lower(y); });
}

} // namespace

bool open_item(const std::u16string& path, const std::u16string& parameters) {
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    // Keeps the platform from showing its own error message, as the one below takes its place.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = u"open";
    info.lpFile = path.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteEx(&info))
        return true;
    // The error code is read before MessageBoxW, whose own calls could replace it. The box holds
    // the caller until it is closed.
    const std::u16string text = u"\"" + path + u"\" cannot be opened. " + reason(GetLastError());
    MessageBoxW(nullptr, text.c_str(), u"Shell", MB_OK | MB_SETFOREGROUND | MB_TOPMOST);
    return false;
}

bool open_command_line(const std::u16string& line) {
    if (line.empty())
        return false;
    const std::optional<platform::SplitCommand> split = platform::split_command_line(line);
    // A line that cannot be split is tried whole, as a path without parameters.
    if (!split)
        return open_item(line, u"");
    return open_item(split->program, split->parameters);
}

std::vector<Shortcut> shortcuts_in(const std::vector<std::u16string>& folders) {
    std::vector<Shortcut> found;
    for (const std::u16string& folder : folders) {
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW((folder + u"\\*.lnk").c_str(), &data);
        // A folder that is missing or has no shortcuts adds nothing, and the search goes on with
        // the next.
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            std::u16string name = data.cFileName;
            // Four characters are the extension alone, which would leave an empty name. The
            // continue still reaches FindNextFileW in the loop's condition, so the search moves
            // on.
            if (name.size() <= 4)
                continue;
            const std::u16string path = folder + u"\\" + name;
            name.resize(name.size() - 4);
            found.push_back(Shortcut{name, path});
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    // Being stable, the sort keeps shortcuts whose names differ at most in case in the order of
    // the folders given.
    std::stable_sort(found.begin(), found.end(), name_less);
    return found;
}

} // namespace shell
