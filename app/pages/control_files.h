#pragma once
// The commands page's list of available commands: a type icon, the name and a trained mark per
// row. Typing narrows it to the names with a word starting with the typed text, drawn
// highlighted; the list reloads whenever the Document's available commands change.
#include "app/document/command.h"
#include "app/document/document_observer.h"

#include "ui/controls/lists/control_grid_list.h"
#include "ui/controls/lists/list_index_model.h"
#include "ui/draw/colour.h"
#include "ui/draw/picture_ref.h"

#include <cstdint>
#include <string>
#include <vector>

class ControlFiles : public ui::ControlGridList,
                     public ui::ListIndexModel,
                     public DocumentObserver {
public:
    // There must be a Document.
    ControlFiles(ui::ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlFiles() override;

    int rows() override { return int(rows_.size()); }
    int columns() override { return 3; }
    int column_width(int column) override;
    void paint_cell(int column, int row, ui::Canvas& canvas, ui::Point position, ui::Point size,
                    bool is_current, bool is_highlighted) override;
    // A typed character narrows the list; one that would leave no row is dropped.
    bool on_char(const std::u16string& text) override;
    // Up and Down wrap at the ends; Backspace takes back one character of the filter.
    bool on_key_down(ui::KeyCode key) override;
    void read_properties() override;
    void on_event(std::int32_t& event) override;

    // The command of the current row, or an empty command (empty link) when there is none.
    const Command& current_command();
    // Makes current the row showing the command, else the first row, and tells the container.
    void select_command(const Command& command);
    const std::u16string& filter() const { return filter_; }
    // Indexes into the Document's available commands, one per row.
    const std::vector<std::int32_t>& shown() const { return rows_; }

private:
    void read_skin();
    void refilter();
    // Refilters, refreshes and keeps the command that was current.
    void apply_filter(const std::u16string& filter);
    // The available command a row shows, or null for a row that shows none.
    const Command* command_at(int row) const;
    void draw_type_icon(const Command& command, ui::Canvas& canvas, ui::Point position);
    void draw_name(const std::u16string& name, const ui::VisualStyle& style, ui::Canvas& canvas,
                   ui::Point position, ui::Point size);

    std::vector<std::int32_t> rows_;
    std::u16string filter_;
    Command empty_command_;
    int icon_indent_ = 0;
    int icon_width_ = 0;
    ui::PictureRef icon_magic_;
    ui::PictureRef icon_contact_;
    ui::PictureRef icon_system_;
    ui::PictureRef icon_macros_;
    ui::PictureRef icon_assigned_;
    ui::PictureRef highlighted_back_;
    ui::Colour highlighted_colour_{0, 0, 0, 255};
};
