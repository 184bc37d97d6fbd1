#pragma once
// Where the Today item finds the main program: its folder, read from the installer's registry value
// on every item entry, and the main program's settings key.
#include "platform/types.h"

#include <string>

namespace today {

inline constexpr char16_t kProductKey[] = u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh";
inline constexpr char16_t kSettingsMutex[] = u"Zarni Talkmesh";

// "%program_files%/Zarni/Talkmesh" until an item entry reads "InstallDir".
std::u16string& install_folder();
// "Language" of the main program's settings ("English" when missing), as a language file path in
// the install folder.
std::u16string language_file();
// The same from the settings key already open.
std::u16string language_file(HKEY product_key);

} // namespace today
