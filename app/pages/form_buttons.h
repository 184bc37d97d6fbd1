#pragma once
// The button-assignment form: the device's buttons with a check mark on the one that starts
// recognition; the user checks at most one and confirms with "Ok".
#include "app/pages/hardware_buttons.h"

#include "ui/controls/lists/control_grid_list.h"
#include "ui/controls/lists/list_index_model.h"
#include "ui/forms/form.h"
#include "ui/menus/control_menu_item.h"

#include <string>
#include <vector>

// A list of buttons: a check mark, the button's icon and its name.
class CheckedIconList : public ui::ControlGridList, public ui::ListIndexModel {
public:
    CheckedIconList(ui::ControlContainer* parent, const std::u16string& name, int kind);

    int rows() override { return int(items.size()); }
    int columns() override { return 3; }
    int column_width(int column) override;
    void paint_cell(int column, int row, ui::Canvas& canvas, ui::Point position, ui::Point size,
                    bool is_current, bool is_highlighted) override;
    void on_row_click(const ui::GridCellEvent& cell) override;
    // Enter that the list leaves unhandled checks the current row.
    bool on_key_down(ui::KeyCode key) override;
    void read_properties() override;

    // Checks the row when it was unchecked and unchecks every other: one check at most. A row
    // outside the items is ignored.
    void toggle(int row);

    std::vector<ButtonItem> items;

private:
    void read_skin();

    int icon_width_ = 0;
    int icon_indent_ = 0;
    ui::PictureRef icon_checked_;
    ui::PictureRef icon_unchecked_;
};

class FormButtons : public ui::Form {
public:
    // `launcher` is the command line a checked button gets; its path macros are expanded.
    FormButtons(ui::Form* parent, ui::Properties* properties, std::vector<ButtonItem> items,
                const std::u16string& launcher);
    ~FormButtons() override;

    bool on_clicked(ui::Control* sender, const ui::PenClick& click) override;
    // "Ok" writes the checks to the buttons and closes; "Cancel" closes.
    bool on_command(const std::u16string& command) override;
    bool on_key_down(ui::KeyCode key) override;

    CheckedIconList& list() { return list_; }
    const std::u16string& launcher() const { return launcher_; }

private:
    ui::ControlMenuMainImpl menu_;
    ui::ControlMenuItem ok_item_;
    ui::ControlMenuItem cancel_item_;
    CheckedIconList list_;
    std::u16string launcher_;
};
