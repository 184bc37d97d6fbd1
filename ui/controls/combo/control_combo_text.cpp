/*
 * Draws the popup's rows as text in the list's own item styles, and refreshes the frame whenever a
 * change of the combo is told.
 */
#include "ui/controls/combo/control_combo_text.h"

#include "ui/controls/alignment.h"

namespace ui {

bool ControlComboText::on_changed(Control* sender) {
    // The frame is updated first, so whoever hears of the change finds the new text in it.
    show_current();
    return ControlComboEdit::on_changed(sender);
}

void ControlComboText::paint_item(int, int row, Canvas& canvas, Point position, Point size,
                                  bool selected, bool highlighted) {
    // The list pointer is still null while create_popup constructs the list.
    if (!list_ || row < 0 || row >= int(items.size()))
        return;
    const VisualStyle& style = list_->item_style(selected, highlighted);
    style.picture.paint(canvas, position, size);
    const Point min = list_->item_border_min(), max = list_->item_border_max();
    const int indent = list_->indent();
    // With a row 100 wide, borders of 4 on both sides and an indent of 10, the text starts at 14
    // and is 82 wide, ending at 96.
    style.font.draw_text(canvas, style.colour, items[std::size_t(row)],
                         {position.x + min.x + indent, position.y + min.y},
                         {size.x - min.x - max.x - indent, size.y - min.y - max.y}, kAlignLeft,
                         kAlignVCenter);
}

} // namespace ui
