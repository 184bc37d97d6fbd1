#pragma once
// Behaviours that act on the form's window: the caption that titles it, the close box and the
// title bar's OK button of Pocket PCs.
#include "ui/controls/buttons/control_button_impl.h"

namespace ui {

// Hidden; the form window's title follows the button's text.
class ControlButtonImplCaptionPocket : public ControlButtonImpl {
public:
    explicit ControlButtonImplCaptionPocket(ControlButtonBase* button);
    void on_text_changed(const std::u16string& text) override;
};

// Hidden; the form window's title follows the button's text and the shell's "tray" window is
// told to show it.
class ControlButtonImplCaptionSmartphone : public ControlButtonImpl {
public:
    explicit ControlButtonImplCaptionSmartphone(ControlButtonBase* button);
    void on_text_changed(const std::u16string& text) override;
};

// A click closes the form window.
class ControlButtonImplClosePocket : public ControlButtonImpl {
public:
    explicit ControlButtonImplClosePocket(ControlButtonBase* button)
        : ControlButtonImpl(button, true, true) {}
    void click(const PenClick& click) override;
};

// One of the buttons the title bar's OK button clicks while it lives; drawn only when solid.
class ControlButtonImplOKPocket : public ControlButtonImpl {
public:
    ControlButtonImplOKPocket(ControlButtonBase* button, bool solid);
    ~ControlButtonImplOKPocket() override;
};

// Closes the window the button's form lives in, when there is one.
void post_close_to_form(ControlButtonBase* button);

} // namespace ui
