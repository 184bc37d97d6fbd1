#pragma once
// The main page: whether the magic word is listened for, the way to the other pages, and the
// program's menu (backup and restore, hardware buttons, help, exit). It asks its form for page
// changes with the commands "Recognize", "Commands", "Settings" and "Exit".
#include "app/document/document_observer.h"

#include "ui/controls/buttons/control_button.h"
#include "ui/controls/buttons/control_check.h"
#include "ui/controls/control_frame.h"
#include "ui/controls/control_panel.h"
#include "ui/menus/control_menu_item.h"

#include <cstdint>
#include <string>

class Document;

class MainPanel : public ui::ControlPanel, public DocumentObserver {
public:
    // There must be a Document.
    MainPanel(ui::ControlContainer* form, const std::u16string& name, int kind);
    ~MainPanel() override;

    bool on_clicked(ui::Control* sender, const ui::PenClick& click) override;
    bool on_command(const std::u16string& command) override;
    bool on_menu_popup(ui::MenuItem& item) override;
    void on_event(std::int32_t& event) override;

    // The controls, in construction order.
    ui::ControlMenuPopupItem menu_item;
    ui::ControlMenuItem ok_item;
    ui::ControlCheck chkMagic;
    ui::ControlButton btnRecognize;
    ui::ControlButton btnCommands;
    ui::ControlButton btnSettings;
    ui::ControlFrame frmMagic;
    ui::ControlFrame frmRecognize;

private:
    void page_command(const std::u16string& command);
    void minimize_form();
    // Backup or restore: the file asked for, the Document's operation on it, and its failure
    // (or, when `done` names a text, its success with the file's path) told in a box with the
    // language texts named.
    void file_command(const std::u16string& title, bool save,
                      bool (Document::*act)(const std::u16string&), const char16_t* caption,
                      const char16_t* failed, const char16_t* done);
    void assign_buttons();
    void open_help();
};

// Whether the language file's help name is a plain document name of the program folder: no
// folder part, no device or parent reference, and a document extension.
bool is_help_document_name(const std::u16string& name);
