/*
 * Shows the Document's available commands as a grid of type icon, name and voice mark, narrowed by
 * what the user types. The commands are not copied: rows_ holds for each visible row an index into
 * the available list, and painting and selection go through command_at to reach them. After each
 * change of filter or data the order is refilter, refresh, select_command, since row numbers mean
 * something else once rows_ is rebuilt. The filter is kept in lower case and compared with
 * lower-cased names.
 */
#include "app/pages/control_files.h"

#include "app/document/document.h"
#include "app/document/text_helpers.h"
#include "app/pages/shell_icon.h"

#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/text.h"
#include "ui/controls/alignment.h"

#include "platform/gdi.h"

namespace {

constexpr char16_t kSystemPrefix[] = u"system commands/";

Document& document() {
    return *Document::instance();
}

} // namespace

ControlFiles::ControlFiles(ui::ControlContainer* parent, const std::u16string& name, int kind)
    : ControlGridList(parent, name, kind) {
    read_skin();
    // The list fills itself as if the commands had just changed; otherwise it would stay empty
    // until the first such event.
    std::int32_t event = EVENT_COMMANDS_CHANGED;
    on_event(event);
}

ControlFiles::~ControlFiles() = default;

void ControlFiles::read_skin() {
    icon_indent_ = get_scaled_int(u"IconIndent", 0);
    icon_width_ = get_scaled_int(u"IconWidth", 0);
    const ui::PictureRef none;
    icon_magic_ = get_picture(u"IconMagic", none);
    icon_contact_ = get_picture(u"IconContact", none);
    icon_system_ = get_picture(u"IconSystem", none);
    icon_macros_ = get_picture(u"IconMacros", none);
    icon_assigned_ = get_picture(u"IconAssigned", none);
    highlighted_back_ = get_picture(u"HighlightedBack", none);
    highlighted_colour_ = get_color(u"HighlightedColor", ui::Colour{0, 0, 0, 255});
}

void ControlFiles::read_properties() {
    ControlGridList::read_properties();
    read_skin();
}

int ControlFiles::column_width(int column) {
    // The icon has an indent on both sides, matching the offset in paint_cell: width 16 and indent
    // 2 give 20. The mark in the last column is painted at the left edge and has its indent only
    // on the right.
    if (column == 0)
        return icon_width_ + 2 * icon_indent_;
    if (column == 2)
        return icon_assigned_.size().x + icon_indent_;
    return -1;
}

const Command* ControlFiles::command_at(int row) const {
    if (row < 0 || row >= int(rows_.size()))
        return nullptr;
    const std::vector<Command>& available = document().available;
    // The stored index is checked as well as the row, because the available list can shrink before
    // rows_ is rebuilt. The pointer returned leads into that list and is good only until the next
    // rebuild.
    const std::int32_t index = rows_[std::size_t(row)];
    return index >= 0 && index < std::int32_t(available.size()) ? &available[std::size_t(index)]
                                                                : nullptr;
}

const Command& ControlFiles::current_command() {
    if (const Command* command = command_at(current_row()))
        return *command;
    // Reset on each call, so callers always get a valid reference to an empty command when no row
    // is current.
    empty_command_ = Command();
    return empty_command_;
}

void ControlFiles::select_command(const Command& command) {
    // The search runs upwards, so the last of several equal commands wins. Row 0 is never
    // compared: it is the fallback when nothing matches. An empty list gives -1, that is, no
    // current row.
    int row = int(rows_.size()) - 1;
    while (row > 0) {
        const Command* shown = command_at(row);
        if (shown && *shown == command)
            break;
        --row;
    }
    set_current(row);
    // The following row is brought into view first, then the chosen one, which so has the final
    // say if both do not fit.
    ensure_row_visible(row + 1);
    ensure_row_visible(row);
    // Reported even if the row number is the same, since the command on it may have changed, for
    // example by gaining a voice.
    on_changed(this);
}

void ControlFiles::refilter() {
    rows_.clear();
    const std::vector<Command>& available = document().available;
    if (filter_.empty()) {
        rows_.reserve(available.size());
        for (std::size_t i = 0; i < available.size(); ++i)
            rows_.push_back(std::int32_t(i));
        return;
    }
    // With the filter "ma", "New Mail" stays and "Email" goes. If commands 0 and 2 of three match,
    // rows_ becomes {0, 2} and row 1 stands for command 2.
    for (std::size_t i = 0; i < available.size(); ++i)
        if (match_at_word_start(liba::to_lower(available[i].name), filter_) != -1)
            rows_.push_back(std::int32_t(i));
}

void ControlFiles::apply_filter(const std::u16string& filter) {
    // Copied before the rows change, so that the same command can be found again under its new row
    // number.
    const Command kept = current_command();
    filter_ = filter;
    refilter();
    refresh();
    select_command(kept);
}

bool ControlFiles::on_char(const std::u16string& text) {
    os::log_stream() << u"ControlFiles::on_text " << text << u"\n";
    if (ControlGridList::on_char(text))
        return true;
    const Command kept = current_command();
    const std::u16string saved = filter_;
    filter_ += liba::to_lower(text);
    refilter();
    // Text that would empty the list is dropped and the previous filter restored, so typing never
    // leaves the user without rows that were there before. The text still counts as handled.
    if (rows_.empty()) {
        filter_ = saved;
        refilter();
    }
    refresh();
    select_command(kept);
    return true;
}

bool ControlFiles::on_key_down(ui::KeyCode key) {
    const int count = int(rows_.size());
    // Up on the first row goes to the last, and the next branch does the reverse; other moves are
    // left to the base class.
    if (key == ui::KEY_UP && count > 0 && current_row() == 0) {
        set_current(count - 1);
        return true;
    }
    if (key == ui::KEY_DOWN && count > 0 && current_row() + 1 == count) {
        set_current(0);
        return true;
    }
    if (key == ui::KEY_BACKSPACE) {
        // With no filter left to shorten, the key is reported as not handled.
        if (filter_.empty())
            return false;
        apply_filter(filter_.substr(0, filter_.size() - 1));
        return true;
    }
    return ControlGridList::on_key_down(key);
}

void ControlFiles::on_event(std::int32_t& event) {
    if (event != EVENT_COMMANDS_CHANGED)
        return;
    filter_.clear();
    refilter();
    refresh();
    // An empty command normally equals no entry, so this search ends at the first row.
    select_command(Command());
}

void ControlFiles::draw_type_icon(const Command& command, ui::Canvas& canvas, ui::Point position) {
    switch (command.type) {
    case TYPE_MAGIC:
        icon_magic_.paint(canvas, position, icon_magic_.size());
        return;
    case TYPE_CONTACT:
        icon_contact_.paint(canvas, position, icon_contact_.size());
        return;
    case TYPE_MACROS:
        icon_macros_.paint(canvas, position, icon_macros_.size());
        return;
    case TYPE_APPLICATION:
        // The 16 is the length of the prefix and must change with it. A shorter link simply
        // compares as different.
        if (command.link.compare(0, 16, kSystemPrefix) == 0) {
            icon_system_.paint(canvas, position, icon_system_.size());
            return;
        }
        // Fetched for every paint: the target may have changed since.
        if (HICON icon = small_shell_icon(os::expand_path(command.link))) {
            draw_icon(canvas.dc(), icon, position.x, position.y);
            // The icon is fetched anew for each paint and belongs to this function; without this
            // call every repaint would leak a handle.
            DestroyIcon(icon);
        }
        return;
    default:
        return;
    }
}

void ControlFiles::draw_name(const std::u16string& name, const ui::VisualStyle& style,
                             ui::Canvas& canvas, ui::Point position, ui::Point size) {
    const int at = filter_.empty() ? -1 : match_at_word_start(liba::to_lower(name), filter_);
    if (at < 0) {
        style.font.draw_text_ellipsis(canvas, style.colour, name, position, size, ui::kAlignLeft,
                                      ui::kAlignVCenter);
        return;
    }
    // The position found in the lower-cased name cuts the name as written: "New Mail" with the
    // filter "ma" gives 4, hence "New ", "Ma" and "il".
    const std::u16string before = name.substr(0, std::size_t(at));
    const std::u16string match = name.substr(std::size_t(at), filter_.size());
    // The start is capped at the length of the name, because substr throws when it begins beyond
    // the end.
    const std::u16string after = name.substr(std::min(name.size(), at + filter_.size()));
    const int wb = style.font.measure_text(before).x;
    const int wm = style.font.measure_text(match).x;
    // The highlight goes under the text, so it has to be painted before the matched part.
    highlighted_back_.paint(canvas, {position.x + wb, position.y}, {wm, size.y});
    style.font.draw_text_ellipsis(canvas, style.colour, before, position, size, ui::kAlignLeft,
                                  ui::kAlignVCenter);
    style.font.draw_text_ellipsis(canvas, highlighted_colour_, match, {position.x + wb, position.y},
                                  size, ui::kAlignLeft, ui::kAlignVCenter);
    style.font.draw_text_ellipsis(canvas, style.colour, after, {position.x + wb + wm, position.y},
                                  size, ui::kAlignLeft, ui::kAlignVCenter);
}

void ControlFiles::paint_cell(int column, int row, ui::Canvas& canvas, ui::Point position,
                              ui::Point size, bool is_current, bool is_highlighted) {
    const ui::VisualStyle& style = item_style(is_current, is_highlighted);
    // The background comes before the command is looked up, so a row without a command is still
    // painted over.
    style.picture.paint(canvas, position, size);
    const Command* command = command_at(row);
    if (!command)
        return;
    if (column == 0) {
        draw_type_icon(*command, canvas, {position.x + icon_indent_, position.y + icon_indent_});
    } else if (column == 1) {
        draw_name(command->name, style, canvas, position, size);
    } else if (column == 2 && !command->voice.empty()) {
        // The mark is centred vertically: a cell 20 high and a mark 12 high give an offset of 4.
        const ui::Point mark = icon_assigned_.size();
        icon_assigned_.paint(canvas, {position.x, position.y + (size.y - mark.y) / 2}, mark);
    }
}
