// A page switch deletes the page that holds the button or check whose event asked for it: every
// way of pressing either, with the owner deleting it at each event it raises, leaves nothing of it
// used afterwards (the sanitizers watch) and the events stop with the deletion.
#include "platform/message.h"
#include "tests/ui/controls/buttons/button_fixture.h"
#include "ui/controls/buttons/control_button.h"
#include "ui/controls/buttons/control_check.h"

#include <functional>
#include <map>
#include <memory>

namespace {

using namespace buttons_test;

using Button = std::unique_ptr<ui::ControlButtonBase>;

struct Press {
    const char* how;
    // Whether the press holds the button down first (the state events).
    bool holds;
    std::function<void(TestForm& form, Button& b)> run;
};

class DeletedByOwnEventTest : public ButtonFixture {};

TEST_F(DeletedByOwnEventTest, OwnerDeletingTheButtonFromAnyOfItsEventsIsSafe) {
    const Press presses[] = {
        {"pen", true,
         [](TestForm& form, Button&) {
             form.on_pen_down({1, 1}, false);
             form.on_pen_up({1, 1}, false);
         }},
        {"bound key", true,
         [](TestForm& form, Button&) {
             form.on_key_down(ui::KEY_A);
             form.on_key_up(ui::KEY_A);
         }},
        {"program", true,
         [](TestForm&, Button& b) {
             b->set_pressed(true);
             if (b)
                 b->set_pressed(false);
         }},
        {"command", false, [](TestForm&, Button& b) { b->on_command(u"b"); }},
    };
    struct Kind {
        const char* name;
        std::function<std::unique_ptr<ui::ControlButtonBase>(TestForm& form)> make;
        // The events one press raises, in order; "2" marks the second of a name (the release).
        std::vector<std::string> events;
    };
    const Kind kinds[] = {
        {"button",
         [](TestForm& form) { return std::make_unique<ui::ControlButton>(&form, u"b", 0); },
         {"state_changed", "state_changed 2", "clicked"}},
        {"check",
         [](TestForm& form) { return std::make_unique<ui::ControlCheck>(&form, u"b", 0); },
         {"state_changed", "state_changed 2", "changed", "clicked"}},
    };
    node(u"b", 0, {{u"Bind", u"A"}});
    build_form();
    for (const Kind& kind : kinds) {
        for (const Press& press : presses) {
            for (const std::string& at : kind.events) {
                if (at.starts_with("state_changed") && !press.holds)
                    continue;
                SCOPED_TRACE(std::string(kind.name) + " by " + press.how + ", deleted at " + at);
                Button b = kind.make(*form);
                std::string heard;
                std::map<std::string, int> seen;
                form->during = [&](const std::string& event) {
                    const int n = ++seen[event];
                    const std::string name = n == 1 ? event : event + " " + std::to_string(n);
                    heard += (heard.empty() ? "" : " | ") + name;
                    if (name == at)
                        b.reset();
                };
                press.run(*form, b);
                form->during = nullptr;
                EXPECT_EQ(b, nullptr);
                EXPECT_EQ(heard.substr(heard.size() - at.size()), at) << heard;
                EXPECT_TRUE(form->children().empty());
            }
        }
    }
}

} // namespace
