#pragma once
// The settings page: check boxes for the Document's user settings, one for the shortcut that
// starts the program with the device, and the language. Every change takes effect at once.
// The main form hosts it as "panelSettings".
#include "ui/controls/buttons/control_check.h"
#include "ui/controls/combo/control_combo_text.h"
#include "ui/controls/control_frame.h"
#include "ui/controls/control_panel.h"
#include "ui/menus/control_menu_item.h"

#include <string>

// The shortcut in the device's startup folder that starts the program with "auto".
inline constexpr const char16_t* kAutorunShortcut = u"%startup%/Talkmesh auto.lnk";

class SettingsPanel : public ui::ControlPanel {
public:
    // There must be a Document.
    SettingsPanel(ui::ControlContainer* form, const std::u16string& name, int kind);
    ~SettingsPanel() override;

    bool on_clicked(ui::Control* sender, const ui::PenClick& click) override;
    bool on_command(const std::u16string& command) override;
    bool on_dropdown(ui::Control* sender) override;
    // A skin or language reload: the panel's own, then the language list again.
    void read_properties() override;

    // Creates the autorun shortcut, or deletes it.
    static void set_autorun(bool on);
    static bool has_autorun();

    // The ".lng" files of the program folder, sorted by their UTF-16 code units, with the
    // Document's language current.
    void fill_language_list();
    void on_language_chosen();

    // The controls, in construction order.
    ui::ControlMenuItem ok_item;
    ui::ControlFrame labAutoRun;
    ui::ControlCheck chkAutoRun;
    ui::ControlCheck chkMagicOnlyExternalPower;
    ui::ControlCheck chkMagicSensitivity;
    ui::ControlCheck chkDetectIncoming;
    ui::ControlCheck chkPlaySounds;
    ui::ControlCheck chkPlayCommand;
    ui::ControlCheck chkConfirmation;
    ui::ControlComboText cmbLanguage;

private:
    void page_command(const std::u16string& command);
};
