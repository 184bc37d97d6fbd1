// The installation record's reader: whatever a record holds, every file it keeps lies inside the
// application's folder, that folder inside a "Program Files" folder, and every shortcut is a link
// directly in the Start menu's Programs folder. A removal deletes only those.
#include "device/programs/installer/install_files.h"
#include "device/programs/installer/install_record.h"
#include "device/programs/installer/setup_manifest.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

// No "." or ".." and no empty part between `folder` and the end of `path`.
void check_inner(const std::u16string& path, const std::u16string& folder) {
    check(installer::is_inside(path, folder));
    check(installer::is_inner_name(installer::narrow(path.substr(folder.size() + 1))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string programs = u"\\Windows\\Start Menu\\Programs";
    installer::Record record;
    const bool read = installer::parse_record(
        std::string_view(reinterpret_cast<const char*>(data), size), programs, record);
    if (!read) {
        check(record.files.empty() && record.shortcuts.empty() && record.folder.empty());
        return 0;
    }
    check(installer::is_program_files(record.root));
    check_inner(record.folder, record.root);
    for (const std::u16string& file : record.files)
        check_inner(file, record.folder);
    for (const std::u16string& shortcut : record.shortcuts) {
        check_inner(shortcut, programs);
        check(shortcut.find(u'\\', programs.size() + 1) == std::u16string::npos);
    }
    return 0;
}
