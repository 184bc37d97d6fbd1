/*
 * Turns a map of descriptions and patterns into what the Windows common dialogs expect, runs the
 * open or save dialog and hands back the path. show() takes the filter text, the filter index and
 * the default extension from that one map, so all three follow the same order and name the same
 * filter.
 */
#include "app/pages/file_dialog.h"

#include "ui/forms/disabled_forms.h"
#include "ui/forms/form.h"

#include "platform/commdlg.h"

#include <iterator>
#include <vector>

namespace {

constexpr DWORD kMaxPath = 260;
constexpr DWORD kMaxFileTitle = 512;

} // namespace

FileDialog::FileDialog(const std::u16string& title, bool save) : save(save), title(title) {}

void FileDialog::add_filter(const std::u16string& description, const std::u16string& pattern) {
    filters[description].push_back(pattern);
}

std::u16string FileDialog::filter_text() const {
    std::u16string text;
    for (const auto& [description, patterns] : filters) {
        text += description;
        text += u'\0';
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            if (i > 0)
                text += u';';
            text += patterns[i];
        }
        text += u'\0';
    }
    return text;
}

DWORD FileDialog::filter_index(const std::u16string& selected) const {
    const auto at = filters.find(selected);
    // The distance counts in the map order filter_text() writes, so it matches the dialog's own
    // numbering: with filters "A" and "B", selecting "B" gives 1 + 1 = 2.
    return at == filters.end() ? 0 : DWORD(std::distance(filters.begin(), at) + 1);
}

std::u16string FileDialog::default_extension(const std::u16string& selected) const {
    if (filters.empty())
        return u"";
    const DWORD index = filter_index(selected);
    const auto& patterns = std::next(filters.begin(), index == 0 ? 0 : index - 1)->second;
    if (patterns.empty())
        return u"";
    const std::u16string& pattern = patterns.front();
    const std::size_t dot = pattern.rfind(u'.');
    if (dot == std::u16string::npos)
        return u"";
    std::u16string extension = pattern.substr(dot + 1);
    // "*.vcb" gives "vcb" and "*.tar.gz" gives "gz", but "*.*" leaves "*", which must not be
    // appended to a typed name.
    if (extension.empty() || extension.find_first_of(u"*?\\/") != std::u16string::npos)
        return u"";
    return extension;
}

std::u16string FileDialog::show(ui::Form* owner, const std::u16string& selected) {
    // OPENFILENAMEW holds bare pointers, so both strings stay in locals that outlive the call.
    const std::u16string filter = filter_text();
    const std::u16string extension = default_extension(selected);
    // The leading zero means no file name is proposed; the size includes the closing NUL.
    std::vector<WCHAR> file(kMaxPath, 0);
    OPENFILENAMEW info{};
    info.lStructSize = sizeof info;
    info.hwndOwner = owner ? owner->window() : nullptr;
    info.lpstrFilter = filter.c_str();
    info.nFilterIndex = filter_index(selected);
    info.lpstrFile = file.data();
    info.nMaxFile = kMaxPath;
    info.nMaxFileTitle = kMaxFileTitle;
    info.lpstrTitle = title.c_str();
    // An existing backup is replaced only when the user says so.
    info.Flags = OFN_CREATEPROMPT | OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : 0);
    info.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    BOOL chosen = FALSE;
    {
        ui::DisabledForms disabled(owner);
        chosen = save ? GetSaveFileNameW(&info) : GetOpenFileNameW(&info);
    }
    if (!chosen)
        return u"";
    return std::u16string(file.data());
}
