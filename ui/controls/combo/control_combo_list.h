#pragma once
// A dropdown that owns a list of item texts and a current index, and puts a list of them into
// its popup. A change of the index is told once the popup has closed, or at once while it is
// closed; a tap on an item closes the popup.
#include "ui/controls/combo/combo_source.h"
#include "ui/controls/combo/control_dropdown.h"
#include "ui/controls/combo/control_dropdown_list.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class ControlComboList : public ControlDropdown, public ComboSource {
public:
    ControlComboList(ControlContainer* parent, const std::u16string& name, int kind);
    // The list goes first: it leaves the popup's container before the popup does.
    ~ControlComboList() override;

    // A row tapped in the list closes the popup, then climbs on.
    bool on_cell_click(Control* sender, const GridCellEvent& cell) override;
    // The open list's changes stop here; the combo's own climb.
    bool on_changed(Control* sender) override;
    // Climbs, then the list goes and a changed index is told.
    bool on_dropdown(Control* sender) override;
    Form* create_popup(Point position, Point size) override;

    int count() override { return int(items.size()); }
    int current_index() override { return current_index_; }
    void set_current_index(int index) override;

    ControlDropdownList* list() const { return list_.get(); }

    std::vector<std::u16string> items;

protected:
    std::unique_ptr<ControlDropdownList> list_;
    int current_index_ = -1;
    int index_at_open_ = -1;
};

} // namespace ui
