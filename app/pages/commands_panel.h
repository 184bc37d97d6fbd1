#pragma once
// The commands page: a command type, the available commands of that type, and the training,
// replaying and deleting of the selected command's voice. A tap on a contact shows its number, one
// on a macro offers to delete it, and one on the new-macro entry hands the device over to the
// macro recorder until it has saved a macro, which is then selected. The main form hosts it as
// "panelCommands"; the command data stays in the Document.
#include "app/document/command.h"
#include "app/pages/control_files.h"

#include "foundation/timer.h"
#include "ui/controls/buttons/control_button.h"
#include "ui/controls/control_frame.h"
#include "ui/controls/control_panel.h"
#include "ui/controls/control_progress.h"
#include "ui/controls/control_selector.h"
#include "ui/menus/control_menu_item.h"

#include "platform/types.h"

#include <cstdint>
#include <string>

class CommandsPanel : public ui::ControlPanel, public os::TimerListener {
public:
    // There must be a Document.
    CommandsPanel(ui::ControlContainer* form, const std::u16string& name, int kind);
    ~CommandsPanel() override;

    bool on_clicked(ui::Control* sender, const ui::PenClick& click) override;
    // A tap on a row of the list.
    bool on_cell_click(ui::Control* sender, const ui::GridCellEvent& cell) override;
    bool on_command(const std::u16string& command) override;
    bool on_changed(ui::Control* sender) override;
    void on_pen_down(ui::Point point, bool double_tap) override;
    bool on_key_down(ui::KeyCode key) override;
    // Text the focused control does not take narrows the list, which takes the focus: typed on
    // the type selector, the first letters would otherwise be lost.
    bool on_char(const std::u16string& text) override;
    // The panel's own reload, then the type texts again for a new language.
    void read_properties() override;
    using ControlPanel::on_timer;
    // The recording's progress.
    void on_timer(os::Timer& timer) override;

    // The four type texts, and the Document's type selected.
    void fill_types();
    // Shows the contacts with the first command of that contact current; the caller has just
    // rebuilt the available commands.
    void select_contact(std::int32_t id);
    // The tooltip with `text` at the point, moved left and up to stay inside the panel.
    void show_tip(ui::Point point, const std::u16string& text);
    // A tap at the point (form coordinates) on the current row; (0, 0) stands for the row itself.
    void on_item_tap(ui::Point point);
    os::Timer& progress_timer() { return progress_timer_; }

    // Recording that makes no progress for this many ticks (5 s) ends untrained.
    static constexpr double kTickSeconds = 0.2;
    static constexpr int kStallTicks = 25;
    // How long the hand-over waits on the end event before it looks whether the recorder lives.
    static constexpr DWORD kHandOverSliceMs = 100;

    // The controls, in construction order.
    ui::ControlMenuItem ok_item;
    ui::ControlMenuItem refresh_item;
    ui::ControlSelector cmbType;
    ui::ControlPanel panel3Buttons;
    ui::ControlButton btnDelete;
    ui::ControlButton btnRecord;
    ui::ControlButton btnPlay;
    ui::ControlProgress pbRecording;
    ui::ControlFrame frmMessage;
    ControlFiles listCommands;

private:
    void update_buttons();
    void start_recording();
    void delete_voice();
    void offer_macro_delete(Command& copy, ui::Point point);
    // Starts the recorder and waits until it saved a macro, whose link then goes into `copy`.
    // False when the recorder is not installed: the list stays as it is.
    bool hand_over_macro(Command& copy);
    // True when the recorder set the end event; false once it is gone without doing so.
    bool wait_for_recorder(HANDLE end_event, HANDLE process);
    void hide_tip() { frmMessage.set_visible(false); }

    os::Timer progress_timer_;
    double last_progress_ = 0.0;
    int stalled_ticks_ = 0;
};
