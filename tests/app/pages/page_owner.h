#pragma once
// The owner of a page's test form: it keeps the page commands ("Main", "Commands", ...) the page
// raises, where the main form would act on them.
#include "ui/controls/control_events.h"

#include <string>
#include <vector>

namespace app_test {

class PageOwner : public ui::ControlEvents {
public:
    bool on_command(const std::u16string& command) override {
        commands.push_back(command);
        return true;
    }
    std::vector<std::u16string> commands;

protected:
    ControlEvents* event_target() const override { return nullptr; }
};

} // namespace app_test
