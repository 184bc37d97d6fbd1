#pragma once
// The list in a combo's popup: a grid list whose rows, painting and current index are the
// combo's.
#include "ui/controls/combo/combo_source.h"
#include "ui/controls/lists/control_grid_list.h"
#include "ui/controls/lists/list_index_model.h"

namespace ui {

class ControlDropdownList : public ControlGridList, public ListIndexModel {
public:
    ControlDropdownList(ControlContainer* parent, const std::u16string& name, int kind,
                        ComboSource& source);

    int rows() override { return source_.count(); }
    int columns() override { return source_.columns(); }
    // The combo hears the new row first, then the list tells it and repaints.
    void on_current_changed(int row) override;
    void paint_cell(int column, int row, Canvas& canvas, Point position, Point size,
                    bool is_current, bool is_highlighted) override;
    int column_width(int column) override { return source_.column_width(column); }
    void read_properties() override;

    ComboSource& source() const { return source_; }
    // Extra left indent of the item texts.
    int indent() const { return indent_; }

private:
    ComboSource& source_;
    int indent_ = 0;
};

} // namespace ui
