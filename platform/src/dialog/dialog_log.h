#pragma once
// One line on the program's standard error for a box or dialog that was refused, so a program's
// log shows why nothing appeared.
#include <string_view>

namespace platform::dialog {

void log_refusal(std::string_view call, std::string_view reason);

} // namespace platform::dialog
