/*
 * Switches off the other open forms for the life of one object and on again when it ends. Only
 * windows it disabled itself are remembered, so a nested object leaves those of the outer one
 * disabled.
 */
#include "ui/forms/disabled_forms.h"

#include "platform/window.h"
#include "ui/forms/form.h"
#include "ui/forms/form_impl.h"

#include <algorithm>

namespace ui {

DisabledForms::DisabledForms(Form* form) : form_(form) {
    for (Form* other : form_list()) {
        if (other == form || other->impl().is_popup() || !IsWindowEnabled(other->window()))
            continue;
        disabled_.push_back(other);
        EnableWindow(other->window(), FALSE);
    }
}

DisabledForms::~DisabledForms() {
    // Forms destroyed meanwhile are no longer listed and are skipped.
    std::vector<Form*> forms = form_list();
    for (Form* other : forms)
        if (std::find(disabled_.begin(), disabled_.end(), other) != disabled_.end())
            EnableWindow(other->window(), TRUE);
    const auto& list = form_list();
    // The form itself may be gone by now, so its parent is asked for only while it is listed.
    if (std::find(list.begin(), list.end(), form_) == list.end())
        return;
    Form* parent = form_->parent_form();
    if (parent && std::find(list.begin(), list.end(), parent) != list.end() &&
        IsWindowVisible(parent->window()))
        parent->impl().bring_to_front();
}

} // namespace ui
