#pragma once
// The main form: the menu control and the four pages, one visible at a time, switched by the
// page commands; it ends only through "Exit". Lines handed over by a later start are carried out
// here as they come.
#include "app/pages/commands_panel.h"
#include "app/pages/main_panel.h"
#include "app/pages/recognizing_panel.h"
#include "app/pages/settings_panel.h"

#include "ui/controls/control_panel.h"
#include "ui/forms/form.h"
#include "ui/menus/control_menu_item.h"

#include <memory>
#include <string>

class FormMain : public ui::Form {
public:
    explicit FormMain(ui::Properties* properties);
    ~FormMain() override;

    // "Main", "Recognize", "Commands", "Settings", "Exit", and "#ScreenResolution#" from the
    // window after a rotation or a new screen; other names are ignored.
    bool on_command(const std::u16string& command) override;
    void show_panel(ui::ControlPanel& page);
    bool can_close() override { return exit_chosen_; }
    void reload_from_skin() override;
    void on_copy_data(const std::u16string& text) override { on_command_line(text); }
    void on_command_line(const std::u16string& text);

    MainPanel& main_page() { return main_page_; }
    RecognizingPanel& recognition_page() { return recognition_page_; }
    CommandsPanel& commands_page() { return commands_page_; }
    SettingsPanel& settings_page() { return settings_page_; }
    bool exit_chosen() const { return exit_chosen_; }
    // The page "Recognize" comes back to when the recognition ends.
    const std::u16string& return_page() const { return recognition_page_.return_page(); }

private:
    // The skin again for the screen as it is now: its forms for that size, and every page laid out
    // anew. A screen the skin has no layout for keeps the one there is.
    void load_skin_for_screen();

    ui::ControlMenuMainImpl menu_;
    MainPanel main_page_;
    // Registers with the Document as it is built: the Document exists before the form.
    RecognizingPanel recognition_page_;
    CommandsPanel commands_page_;
    SettingsPanel settings_page_;
    bool exit_chosen_ = false;
};

// Carries a command line out on the running program: the Document and the main form exist.
void process_command_string(FormMain& form, const std::u16string& text);
