#include "device/programs/shell/shell_icons.h"

namespace shell {

void draw_small_icon(HDC, const std::u16string&, int, int) {}

} // namespace shell
