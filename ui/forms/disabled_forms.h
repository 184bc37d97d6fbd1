#pragma once
// The forms kept disabled while a form runs its loop over them.
#include <vector>

namespace ui {

class Form;

class DisabledForms {
public:
    // Disables every enabled form window of the list but the given form's and popups.
    explicit DisabledForms(Form* form);
    // Enables those still alive again and brings the form's parent to the front.
    ~DisabledForms();
    DisabledForms(const DisabledForms&) = delete;
    DisabledForms& operator=(const DisabledForms&) = delete;

private:
    std::vector<Form*> disabled_;
    Form* form_;
};

} // namespace ui
