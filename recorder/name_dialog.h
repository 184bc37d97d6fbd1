#pragma once
// The dialog in which the user names a new macro.
#include <string>

namespace stepcaster {

enum class NameAnswer { done, cancelled, failed };

// Asks for a name that makes a macro file in `folder` (with its trailing "\"). An existing
// macro's name is taken only once the user agrees to overwrite it.
NameAnswer run_name_dialog(const std::u16string& folder, std::u16string& name);

} // namespace stepcaster
