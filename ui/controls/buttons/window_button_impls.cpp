/*
 * Ties a button to the window of the form it sits on: captions copy their text into the title, the
 * close behaviour posts WM_CLOSE, and the OK behaviour is registered with the form from its
 * constructor to its destructor. The window is looked up through the button at each use, so a
 * button without a form or window leaves all windows alone.
 */
#include "ui/controls/buttons/window_button_impls.h"

#include "foundation/log.h"
#include "platform/message.h"
#include "platform/window.h"
#include "ui/controls/buttons/control_button_base.h"
#include "ui/forms/form.h"
#include "ui/forms/form_impl.h"

#include <cstdint>

namespace ui {

namespace {

HWND form_window(ControlButtonBase* button) {
    Form* form = button->form();
    return form ? form->window() : nullptr;
}

} // namespace

// WM_CLOSE is posted rather than sent, so the click handler returns before the window starts to
// close.
void post_close_to_form(ControlButtonBase* button) {
    if (HWND window = form_window(button))
        PostMessageW(window, WM_CLOSE, 0, 0);
}

ControlButtonImplCaptionPocket::ControlButtonImplCaptionPocket(ControlButtonBase* button)
    : ControlButtonImpl(button, false, false) {
    // Sets the title from the text the button already has; otherwise the title would wait for the
    // next change.
    on_text_changed(button->text());
}

void ControlButtonImplCaptionPocket::on_text_changed(const std::u16string& text) {
    if (HWND window = form_window(button_))
        SetWindowTextW(window, text.c_str());
}

ControlButtonImplCaptionSmartphone::ControlButtonImplCaptionSmartphone(ControlButtonBase* button)
    : ControlButtonImpl(button, false, false) {
    on_text_changed(button->text());
}

void ControlButtonImplCaptionSmartphone::on_text_changed(const std::u16string& text) {
    HWND window = form_window(button_);
    if (!window)
        return;
    os::log_stream() << u"Setting gext of hwnd=" << long(reinterpret_cast<std::intptr_t>(window))
                     << u" to {" << text << u"\n";
    SetWindowTextW(window, text.c_str());
    // Without a tray window there is nobody to tell.
    if (HWND tray = FindWindowW(u"tray", u"tray"))
        PostMessageW(tray, WM_USER, 4, 0);
}

void ControlButtonImplClosePocket::click(const PenClick&) {
    os::log_stream() << u"ControlButtonImplClosePocket WM_CLOSE sent\n";
    post_close_to_form(button_);
}

ControlButtonImplOKPocket::ControlButtonImplOKPocket(ControlButtonBase* button, bool solid)
    : ControlButtonImpl(button, solid, solid) {
    os::log_stream() << u"ControlButtonImplOKPocket solid=" << (solid ? u"true" : u"false")
                     << u"\n";
    if (Form* form = button->form())
        form->impl().register_button_ok(button);
}

// Finds the form through the button again, so the button must still know its form here for the
// registration to be undone.
ControlButtonImplOKPocket::~ControlButtonImplOKPocket() {
    if (Form* form = button_->form())
        form->impl().unregister_button_ok(button_);
}

} // namespace ui
