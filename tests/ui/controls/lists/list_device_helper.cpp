// A program that shows a long list on the device, for the lists' device test. The skin
// "\skins\default\default.skin" of the device root holds the form "FormList". It says "ready"
// once the form is up, then where the vertical bar's thumb and the first row shown lie on the
// screen ("thumb X Y", "row X Y HEIGHT", centres); "first N" when the first row shown changes,
// "current N" when the current row does, and "closed" when the title bar's OK has closed it.
#include "foundation/active.h"
#include "platform/window.h"
#include "tests/ui/controls/helper_output.h"
#include "ui/controls/buttons/control_button.h"
#include "ui/controls/lists/control_grid_list.h"
#include "ui/controls/lists/list_index_model.h"
#include "ui/forms/form.h"
#include "ui/forms/form_impl.h"

#include <string>

namespace {

using helper_output::say;
using helper_output::screen_point;

// Forty rows of two columns wider together than the list.
class DemoList : public ui::ControlGridList, public ui::ListIndexModel {
public:
    explicit DemoList(ui::ControlContainer* parent) : ControlGridList(parent, u"lst", 0) {
        refresh();
    }

    int rows() override { return 40; }
    int columns() override { return 2; }
    int column_width(int) override { return 150 * properties()->scale(); }
    void paint_cell(int column, int row, ui::Canvas& canvas, ui::Point position, ui::Point size,
                    bool is_current, bool is_highlighted) override {
        const ui::VisualStyle& style = item_style(is_current, is_highlighted);
        style.picture.paint(canvas, position, size);
        const std::string text =
            (column == 0 ? "Item " : "Second column ") + std::to_string(row + 1);
        const ui::Point inset{6 * properties()->scale(), 0};
        style.font.draw_text(canvas, style.colour, std::u16string(text.begin(), text.end()),
                             position + inset, size - inset - inset, 0, 1);
    }
};

// Hears what the form passes on: the list's changes are told, the OK button closes the form.
class Owner : public ui::ControlEvents {
public:
    ui::Form* form = nullptr;
    DemoList* list = nullptr;

    bool on_clicked(ui::Control*, const ui::PenClick&) override {
        if (form)
            form->close();
        return true;
    }
    bool on_scroll(ui::Control* sender) override {
        if (list && sender == &list->vertical_bar())
            say("first " + std::to_string(list->first_row()));
        return true;
    }
    bool on_changed(ui::Control*) override {
        if (list)
            say("current " + std::to_string(list->current_row()));
        return true;
    }

protected:
    ControlEvents* event_target() const override { return nullptr; }
};

} // namespace

int main() {
    os::CActiveScheduler scheduler(nullptr, u"TegumarClass_ListHelper");
    const std::unique_ptr<ui::Properties> properties = helper_output::default_skin();
    Owner owner;
    {
        ui::Form form(nullptr, properties.get(), u"FormList", &owner);
        owner.form = &form;
        SetWindowTextW(form.window(), u"List demo");
        DemoList list(&form);
        owner.list = &list;
        ui::ControlButton ok(&form, u"btnOk", 2);
        form.impl().register_button_ok(&ok);
        SetForegroundWindow(form.window());
        say("ready");
        const ui::Control& thumb = list.vertical_bar().thumb();
        say("thumb " +
            screen_point(form.window(),
                         thumb.position() + ui::Point{thumb.size().x / 2, thumb.size().y / 2}));
        const ui::Point row = list.cell_position(0, 0);
        say("row " + screen_point(form.window(), row + ui::Point{40, list.item_height() / 2}) +
            " " + std::to_string(list.item_height()));
        ui::Form::do_modal(&form);
        form.impl().unregister_button_ok(&ok);
        owner.list = nullptr;
    }
    say("closed");
    return 0;
}
