/*
 * Holds the install folder as one shared, changeable string and joins it with the language name on
 * each call, so a path reflects the folder's value at that moment.
 */
#include "today/today_settings.h"

#include "foundation/path.h"
#include "foundation/registry.h"

namespace today {

std::u16string& install_folder() {
    static std::u16string folder = u"%program_files%/Zarni/Talkmesh";
    return folder;
}

std::u16string language_file() {
    os::RegKey product;
    os::reg_open_for_reading(kProductKey, product);
    return language_file(product.get());
}

std::u16string language_file(HKEY product_key) {
    std::u16string language = u"English";
    // With a null key nothing is read and the path ends in English.lng.
    if (product_key)
        os::reg_read_string(product_key, u"Language", language);
    return os::join_path(install_folder(), language + u".lng");
}

} // namespace today
