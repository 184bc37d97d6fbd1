#pragma once
// The desktop keyboard standing in for the handheld's keys and buttons.
#include <cstdint>

namespace device {

// The handheld's virtual key for a desktop key (an SDL scancode), or 0 for a key the handheld
// does not have. With Alt held, the digits 1 to 6 are the application buttons and no digit is
// passed on as itself; Alt alone is never passed on.
std::uint32_t handheld_key_for_scancode(int scancode, bool alt_held);

} // namespace device
