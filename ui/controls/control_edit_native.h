#pragma once
// The Smartphone edit: a platform edit window over the control does the editing. A hook on the
// form's window hears its changes; a hook on its own window carries focus changes to the form and
// hands keys to the form so that soft keys and form keys keep working while it has the focus.
#include "ui/controls/control_edit_impl.h"
#include "ui/skin/window_hook.h"

namespace ui {

class ControlEdit;

class ControlEditNativeImpl : public ControlEditImpl {
public:
    explicit ControlEditNativeImpl(ControlEdit& edit);
    ~ControlEditNativeImpl() override;

    void set_text(const std::u16string& text) override;
    bool take_native_focus() override;
    void set_selection(int anchor, int caret) override;
    void set_read_only(bool read_only) override;
    void set_visible(bool visible) override;
    void on_focus_gained() override;
    void on_focus_lost() override;
    void set_rect(Point position, Point size) override;

    HWND window() const { return edit_hook_.window(); }
    // Reads the window's text back into the control.
    void on_en_change();

private:
    class EditHook : public WindowHook {
    public:
        explicit EditHook(ControlEditNativeImpl& owner) : owner_(owner) {}
        LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override;

    private:
        ControlEditNativeImpl& owner_;
    };
    class FormHook : public WindowHook {
    public:
        explicit FormHook(ControlEditNativeImpl& owner) : owner_(owner) {}
        LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override;

    private:
        ControlEditNativeImpl& owner_;
    };

    ControlEdit& edit_;
    EditHook edit_hook_;
    FormHook form_hook_;
    HWND form_window_ = nullptr;
};

} // namespace ui
