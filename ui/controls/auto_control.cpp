#include "ui/controls/auto_control.h"

namespace ui {

// The classes join as their controls are built; until then every entry is skipped.
Control* create_auto_control(const std::u16string&, ControlContainer*, const std::u16string&, int) {
    return nullptr;
}

} // namespace ui
