#include "today/today_settings.h"

#include "foundation/path.h"
#include "foundation/registry.h"

namespace today {

std::u16string& install_folder() {
    static std::u16string folder = u"%program_files%/Zarni/Talkmesh";
    return folder;
}

std::u16string language_file() {
    std::u16string language = u"English";
    os::reg_read_string(kProductKey, u"Language", language);
    return os::join_path(install_folder(), language + u".lng");
}

} // namespace today
