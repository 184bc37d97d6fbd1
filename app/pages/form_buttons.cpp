/*
 * Lets the user choose which hardware button runs the launcher. The list works on its own copy of
 * the buttons, where clicks and Enter only move the `ours` flag through toggle(). Nothing reaches
 * the registry or the shortcuts until "Ok" compares each flag with the button's command and
 * assigns or resets those that disagree; "Cancel" just drops the copy.
 */
#include "app/pages/form_buttons.h"

#include "app/pages/shell_icon.h"

#include "foundation/path.h"
#include "ui/controls/alignment.h"
#include "ui/skin/platform_kind.h"

#include <algorithm>

CheckedIconList::CheckedIconList(ui::ControlContainer* parent, const std::u16string& name, int kind)
    : ControlGridList(parent, name, kind) {
    // A virtual call made by the base constructor would not reach this class's read_properties(),
    // so the skin is read here, before refresh() needs the column widths.
    read_skin();
    refresh();
}

void CheckedIconList::read_skin() {
    icon_width_ = get_scaled_int(u"IconWidth", 0);
    icon_indent_ = get_scaled_int(u"IconIndent", 0);
    icon_checked_ = get_picture(u"IconChecked", ui::PictureRef());
    icon_unchecked_ = get_picture(u"IconUnchecked", ui::PictureRef());
}

void CheckedIconList::read_properties() {
    ControlGridList::read_properties();
    read_skin();
}

int CheckedIconList::column_width(int column) {
    // With an icon of 16 and an indent of 2, column 0 is 20 wide and column 1 is 18. On a
    // smartphone column 1 vanishes, since hold keys are read without an icon.
    if (column == 0)
        return icon_width_ + 2 * icon_indent_;
    if (column == 1)
        return ui::is_smartphone() ? 0 : icon_width_ + icon_indent_;
    return -1;
}

void CheckedIconList::paint_cell(int column, int row, ui::Canvas& canvas, ui::Point position,
                                 ui::Point size, bool is_current, bool is_highlighted) {
    const ui::VisualStyle& style = item_style(is_current, is_highlighted);
    // The background comes before the row check, so a cell outside the items is still painted.
    style.picture.paint(canvas, position, size);
    if (row < 0 || row >= int(items.size()))
        return;
    const ButtonItem& item = items[std::size_t(row)];
    if (column == 0) {
        const ui::PictureRef& mark = item.ours ? icon_checked_ : icon_unchecked_;
        mark.paint(canvas, {position.x + icon_indent_, position.y + icon_indent_}, mark.size());
    } else if (column == 1) {
        draw_icon(canvas.dc(), item.icon.get(), position.x, position.y + icon_indent_);
    } else {
        style.font.draw_text(canvas, style.colour, item.name, position, size, ui::kAlignLeft,
                             ui::kAlignVCenter);
    }
}

void CheckedIconList::toggle(int row) {
    if (row < 0 || row >= int(items.size()))
        return;
    // The new state is taken before the flags are cleared; read afterwards it would be true each
    // time, and a checked row could not be unchecked. With A checked, toggling A leaves none
    // checked, while toggling B leaves only B.
    const bool check = !items[std::size_t(row)].ours;
    for (ButtonItem& item : items)
        item.ours = false;
    items[std::size_t(row)].ours = check;
    invalidate();
}

void CheckedIconList::on_row_click(const ui::GridCellEvent& cell) {
    toggle(cell.row);
    ControlGridList::on_row_click(cell);
}

bool CheckedIconList::on_key_down(ui::KeyCode key) {
    if (ControlGridList::on_key_down(key))
        return true;
    if (key != ui::KEY_ENTER)
        return false;
    toggle(current_row());
    return true;
}

FormButtons::FormButtons(ui::Form* parent, ui::Properties* properties,
                         std::vector<ButtonItem> items, const std::u16string& launcher)
    : ui::Form(parent, properties, u"FormButtons", nullptr), menu_(this, u"menuMain", 0),
      ok_item_(this, u"Ok", u":)", 0, u"#smartphone_ok#"),
      cancel_item_(this, u"Cancel", u":)", 0, u"#smartphone_menu#"), list_(this, u"lstButtons", 0),
      launcher_(os::expand_macros(launcher)) {
    list_.items = std::move(items);
    // The list was constructed empty, so it has to take in the new rows before set_current() names
    // one of them.
    list_.refresh();
    // A row is selected from the start, so keys act at once: the checked one, else the first.
    const auto checked = std::find_if(list_.items.begin(), list_.items.end(),
                                      [](const ButtonItem& item) { return item.ours; });
    if (!list_.items.empty())
        list_.set_current(checked == list_.items.end() ? 0 : int(checked - list_.items.begin()));
}

FormButtons::~FormButtons() = default;

bool FormButtons::on_clicked(ui::Control* sender, const ui::PenClick& click) {
    // The form has no member for this button, so it is known by name and takes the same path as
    // the menu's "Ok".
    if (sender && sender->name() == u"btnOk")
        return on_command(u"Ok");
    return ui::Form::on_clicked(sender, click);
}

bool FormButtons::on_command(const std::u16string& command) {
    if (command == u"Ok") {
        for (ButtonItem& item : list_.items) {
            // The command is compared, not `ours`, which by now holds the user's choice. A checked
            // button already running the launcher is left alone, and so is an unchecked one
            // running something else; only a mismatch is written.
            const bool runs_launcher = os::paths_equal(item.command, launcher_);
            if (item.ours && !runs_launcher)
                item.assign_command(launcher_);
            else if (!item.ours && runs_launcher)
                item.reset_command();
        }
        close();
        return true;
    }
    if (command == u"Cancel") {
        close();
        return true;
    }
    return ui::Form::on_command(command);
}

bool FormButtons::on_key_down(ui::KeyCode key) {
    if ((key == ui::KEY_UP || key == ui::KEY_DOWN || key == ui::KEY_ENTER) && !list_.has_focus())
        list_.take_focus();
    // The form has the first say, so a Backspace or Escape handled there does not also cancel.
    if (ui::Form::on_key_down(key))
        return true;
    // Back (Escape on a keyboard) leaves the form as Cancel does.
    if (key == ui::KEY_ESC || key == ui::KEY_BACKSPACE)
        return on_command(u"Cancel");
    return false;
}
