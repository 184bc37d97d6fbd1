/*
 * Turns clicks, keys, taps and timer ticks on the commands page into operations on the Document,
 * then brings the list back in step. Handlers that change commands share one pattern: copy the
 * current command, let the Document work, rebuild the available commands and select the copy
 * again. Recording is polled by a timer that each tick starts anew, until the recording is full or
 * stalls. The macro hand-over instead blocks inside the tap handler, with the form minimized,
 * until the recorder signals or is gone.
 */
#include "app/pages/commands_panel.h"

#include "app/document/document.h"

#include "foundation/exchange_buffer.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/text.h"
#include "ui/controls/posted_message_box.h"
#include "ui/forms/form.h"
#include "ui/forms/form_impl.h"
#include "ui/menus/menu_item.h"
#include "ui/menus/popup_menu.h"

#include "platform/kernel.h"
#include "platform/message.h"
#include "platform/shell.h"

#include <algorithm>

namespace {

// The recorder's objects the hand-over meets.
constexpr const char16_t* kRecorderEndEvent = u"ZarniStepcasterEndEvent";
constexpr const char16_t* kRecorderMutex = u"ZarniStepcasterMutex";

Document& document() {
    return *Document::instance();
}

// Whether the recorder runs: the process started for it, or the resident holding its mutex.
bool macro_recorder_alive(HANDLE process) {
    // A wait of zero only asks: a timeout means that the process has not ended. Without a process
    // handle the mutex alone decides.
    if (process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
        return true;
    // A second start hands the recording to the resident and ends at once.
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kRecorderMutex);
    if (!mutex)
        return false;
    // An open handle keeps a named mutex in existence, so leaking it here would make the recorder
    // look alive for ever.
    CloseHandle(mutex);
    return true;
}

} // namespace

// Members are built in the order of their declaration, and panel3Buttons has to come before the
// three buttons and the progress bar, which are placed in its container.
CommandsPanel::CommandsPanel(ui::ControlContainer* form, const std::u16string& name, int kind)
    : ControlPanel(form, name, kind), ok_item(container(), u"Ok", u":)", 0, u"#smartphone_ok#"),
      refresh_item(container(), u"Refresh", u":)", 0, u"#smartphone_menu#"),
      cmbType(container(), u"cmbType", 0), panel3Buttons(container(), u"panel3Buttons", 0),
      btnDelete(panel3Buttons.container(), u"btnDelete", 0),
      btnRecord(panel3Buttons.container(), u"btnRecord", 0),
      btnPlay(panel3Buttons.container(), u"btnPlay", 0),
      pbRecording(panel3Buttons.container(), u"pbRecording", 0),
      frmMessage(container(), u"frmMessage", 0), listCommands(container(), u"listCommands", 0),
      progress_timer_(this) {
    // The buttons' row keeps no focus either: a tap on it leaves the typing to the list.
    panel3Buttons.set_want_focus(false);
    btnDelete.set_want_focus(false);
    btnRecord.set_want_focus(false);
    btnPlay.set_want_focus(false);
    pbRecording.set_visible(false);
    hide_tip();
    fill_types();
    update_buttons();
}

CommandsPanel::~CommandsPanel() = default;

void CommandsPanel::fill_types() {
    const Document& d = document();
    // The position in this list is the type's value: on_changed stores the index as selected_type,
    // and select_contact uses TYPE_CONTACT as an index. A new order here would have to be matched
    // there.
    cmbType.items = {d.get_text(u"TYPE_MAGIC"), d.get_text(u"TYPE_CONTACT"),
                     d.get_text(u"TYPE_APPLICATION"), d.get_text(u"TYPE_MACROS")};
    cmbType.update();
    cmbType.set_current_index(d.selected_type);
}

void CommandsPanel::read_properties() {
    ControlPanel::read_properties();
    fill_types();
}

void CommandsPanel::update_buttons() {
    // With no current row this is an empty command, which turns all three buttons off. The
    // new-macro entry has no link, so it cannot be recorded before a macro has been saved for it.
    const Command& c = listCommands.current_command();
    btnRecord.set_enabled(!c.link.empty());
    btnPlay.set_enabled(!c.voice.empty());
    btnDelete.set_enabled(!c.voice.empty());
}

// ---- clicks, changes, menu commands ----

bool CommandsPanel::on_clicked(ui::Control* sender, const ui::PenClick& click) {
    hide_tip();
    if (sender == &btnRecord) {
        start_recording();
        return true;
    }
    if (sender == &btnPlay) {
        document().play(listCommands.current_command());
        return true;
    }
    if (sender == &btnDelete) {
        delete_voice();
        return true;
    }
    // This button is not a member of the panel, so it is known by its name. It leads to the same
    // form command as the "Ok" menu item.
    if (sender && sender->name() == u"btnOk") {
        if (ui::Form* owner = form())
            owner->on_command(u"Main");
        return true;
    }
    return ControlPanel::on_clicked(sender, click);
}

void CommandsPanel::delete_voice() {
    Document& d = document();
    // Playback stops first, since the sound playing may be the one about to be deleted.
    d.stop_sound();
    // A copy is needed because current_command() refers into the list that build_available
    // rebuilds. The same holds for the other copies in this file.
    Command copy = listCommands.current_command();
    d.delete_command(copy);
    d.build_available();
    // The command stays in the list, untrained.
    listCommands.select_command(copy);
}

bool CommandsPanel::on_changed(ui::Control* sender) {
    hide_tip();
    if (sender == &cmbType) {
        Document& d = document();
        // Choosing the type already shown skips the rebuild, so the list keeps its filter and its
        // current row.
        if (cmbType.current_index() != d.selected_type) {
            d.selected_type = cmbType.current_index();
            d.build_available();
        }
        return true;
    }
    if (sender == &listCommands) {
        update_buttons();
        return true;
    }
    return ControlPanel::on_changed(sender);
}

bool CommandsPanel::on_command(const std::u16string& command) {
    if (command == u"Refresh") {
        Document& d = document();
        d.load_commands();
        d.build_available();
        return true;
    }
    if (command == u"Ok") {
        if (ui::Form* owner = form())
            owner->on_command(u"Main");
        return true;
    }
    return ControlPanel::on_command(command);
}

// ---- training ----

void CommandsPanel::start_recording() {
    document().start_recording();
    pbRecording.set_value(0.0);
    // Both values start afresh, or ticks counted in an earlier recording would shorten the
    // patience with this one.
    last_progress_ = 0.0;
    stalled_ticks_ = 0;
    progress_timer_.start(kTickSeconds);
}

void CommandsPanel::on_timer(os::Timer& timer) {
    if (&timer != &progress_timer_)
        return;
    Document& d = document();
    const double p = d.recording_progress();
    pbRecording.set_value(p);
    // The bar shows only strictly between the two ends, so it stays hidden until sound arrives and
    // disappears when the recording is full.
    pbRecording.set_visible(p > 0.0 && p < 1.0);
    // This branch returns without starting the timer again, which ends the polling. Only a refusal
    // for late speech brings a message; after any other outcome the command is just selected
    // again.
    if (p >= 1.0) {
        Command copy = listCommands.current_command();
        if (!d.train(copy) && d.training_refusal == Document::TrainingRefusal::SpokenLate) {
            // Said late, the words ran past the recording: the command stays as it was.
            ui::Form* owner = form();
            ui::post_message_box(owner ? owner->window() : nullptr, d.get_text(u"Warning"),
                                 d.get_text(u"Message_spoken_late"));
        }
        listCommands.select_command(copy);
        return;
    }
    // Exact comparison is meant here: an identical value says that nothing new came in. A
    // recording stuck at 0.0 equals last_progress_ from the first tick, so it ends on tick 25,
    // after 25 * 0.2 = 5 seconds. Any change starts the count again.
    if (p != last_progress_) {
        last_progress_ = p;
        stalled_ticks_ = 0;
    } else if (++stalled_ticks_ >= kStallTicks) {
        // A microphone that delivers nothing must not keep the page polling for ever.
        os::log_stream() << "CommandsPanel: the recording made no progress\n";
        d.stop_recording();
        pbRecording.set_visible(false);
        return;
    }
    progress_timer_.start(kTickSeconds);
}

// ---- keys and the pen ----

bool CommandsPanel::on_key_down(ui::KeyCode key) {
    if (key == ui::KEY_ENTER) {
        on_item_tap({0, 0});
        return true;
    }
    hide_tip();
    // The focus moves before the key is passed on, so the base class handles it with the new
    // control focused.
    if (key == ui::KEY_LEFT || key == ui::KEY_RIGHT || key == ui::KEY_NONE)
        cmbType.take_focus();
    else
        listCommands.take_focus();
    return ControlPanel::on_key_down(key);
}

bool CommandsPanel::on_char(const std::u16string& text) {
    if (ControlPanel::on_char(text))
        return true;
    hide_tip();
    listCommands.take_focus();
    return listCommands.on_char(text);
}

void CommandsPanel::on_pen_down(ui::Point point, bool double_tap) {
    hide_tip();
    ControlPanel::on_pen_down(point, double_tap);
}

bool CommandsPanel::on_cell_click(ui::Control* sender, const ui::GridCellEvent& cell) {
    // Hiding comes first, because on_item_tap may show a new tip, which would otherwise vanish at
    // once.
    hide_tip();
    if (sender == &listCommands)
        on_item_tap(cell.point);
    return true;
}

// ---- taps on the current command ----

void CommandsPanel::show_tip(ui::Point point, const std::u16string& text) {
    // The text must be set before measuring, as the size depends on it.
    frmMessage.set_text(text);
    const ui::Point size = frmMessage.measure();
    // The furthest top left corner at which the tip still fits. In a panel at (0, 20) of 240 by
    // 200, a tip of 100 by 40 gives (140, 180), so a tap at (200, 100) puts it at (140, 100).
    const ui::Point far = position() + this->size() - size;
    frmMessage.set_rect({std::min(point.x, far.x), std::min(point.y, far.y)}, size);
    frmMessage.set_visible(true);
}

void CommandsPanel::on_item_tap(ui::Point point) {
    const int row = listCommands.current_row();
    if (row < 0 || row >= listCommands.rows())
        return;
    const ui::Point cell = listCommands.cell_position(0, row);
    const ui::Point size = listCommands.cell_size(0, row);
    // The row itself is represented by the right edge of its first cell at half height: a cell at
    // (0, 40) of 30 by 20 gives (30, 50).
    if (point == ui::Point{0, 0})
        point = {cell.x + size.x, cell.y + size.y / 2};
    // Only the height is compared, so a tap in any column counts, while one above or below the
    // current row does nothing.
    if (point.y < cell.y || point.y > cell.y + size.y)
        return;
    Command copy = listCommands.current_command();
    switch (copy.type) {
    case TYPE_CONTACT:
        show_tip(point, copy.name + u"\n" + copy.link);
        return;
    case TYPE_MACROS:
        // An empty link marks the new-macro entry. A false result means there is no recorder, and
        // then the list needs no rebuilding.
        if (!copy.link.empty())
            offer_macro_delete(copy, point);
        else if (!hand_over_macro(copy))
            return;
        break;
    default:
        return;
    }
    Document& d = document();
    // Reached even when the menu was dismissed. After a recording the copy carries the new link,
    // so the saved macro is found and selected; after a deletion nothing matches and
    // select_command falls back to the first row.
    d.build_available();
    listCommands.select_command(copy);
}

void CommandsPanel::offer_macro_delete(Command& copy, ui::Point point) {
    ui::Form* owner = form();
    if (!owner)
        return;
    ui::MenuItem menu(u"", u"");
    menu.children.add(ui::MenuItem(u"Delete_macros", document().get_text(u"Delete_macros")));
    if (ui::track_popup_menu(*owner, menu, point) != u"Delete_macros")
        return;
    // Only the shortcut of the recorder's folder and the macro file beside it.
    if (!document().delete_macro(copy))
        os::log_stream() << u"CommandsPanel: not a macro of the recorder: " << copy.link << u"\n";
}

// ---- the macro hand-over ----

bool CommandsPanel::hand_over_macro(Command& copy) {
    Document& d = document();
    ui::Form* main = form();
    const std::u16string program = d.find_macro_recorder(main ? main->window() : nullptr);
    if (program.empty())
        return false;
    // The event exists before the recorder starts, so its signal cannot be missed. It resets
    // itself when a wait succeeds. If the name is already in use, this opens the existing event in
    // whatever state it was left.
    HANDLE end = CreateEventW(nullptr, FALSE, FALSE, kRecorderEndEvent);
    if (!end) {
        os::log_stream() << "CommandsPanel: no end event for the recorder\n";
        return true;
    }
    // An end left set by an earlier attempt would end this wait at once, with the old name.
    ResetEvent(end);
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    // Without this flag hProcess stays empty and the wait could not watch the started process. The
    // handle then belongs to this function and is closed after the wait.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = program.c_str();
    if (!ShellExecuteEx(&info)) {
        os::log_stream() << u"CommandsPanel: the recorder did not start: " << program << u"\n";
        CloseHandle(end);
        return true;
    }
    if (main)
        main->minimize();
    const bool ended = wait_for_recorder(end, info.hProcess);
    if (info.hProcess)
        CloseHandle(info.hProcess);
    CloseHandle(end);
    if (ended) {
        os::ExchangeBuffer block;
        block.open(os::kExchangeName, os::kExchangeSize);
        const std::u16string name = block.read_name();
        // The name comes from another process, so only a plain one becomes part of a path; "Mail"
        // ends up as "mail.lnk" in the recorder's folder. Otherwise the link stays empty.
        if (os::is_plain_macro_name(name))
            copy.link = liba::to_lower(os::join_path(d.macro_recorder_dir(), name + u".lnk"));
        else
            os::log_stream() << "CommandsPanel: the recorder handed over no name\n";
    } else {
        os::log_stream() << "CommandsPanel: the recorder ended without a macro\n";
    }
    // Every path that minimized the form passes here, whether or not a macro was saved.
    if (main) {
        main->impl().bring_to_front();
        main->show(true);
    }
    return true;
}

bool CommandsPanel::wait_for_recorder(HANDLE end_event, HANDLE process) {
    for (;;) {
        if (WaitForSingleObject(end_event, kHandOverSliceMs) == WAIT_OBJECT_0)
            return true;
        // Messages other programs send (a launcher's hand-over) are answered meanwhile; the form
        // keeps a line it receives and carries it out from its message loop, after the wait.
        MSG message;
        // Peeking lets messages sent from other threads be handled, while PM_NOREMOVE leaves
        // posted ones, such as key presses, in the queue until the wait is over.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        if (!macro_recorder_alive(process))
            // It may have set the event just before it ended.
            return WaitForSingleObject(end_event, 0) == WAIT_OBJECT_0;
    }
}

// ---- the command line ----

void CommandsPanel::select_contact(std::int32_t id) {
    os::log_stream() << u"select_contact id=" << int(id) << u"\n";
    cmbType.set_current_index(TYPE_CONTACT);
    const std::vector<Command>& available = document().available;
    for (std::size_t i = 0; i < available.size(); ++i) {
        if (available[i].id != id)
            continue;
        // The index serves as the row number, which holds only while the list has no filter and
        // shows every available command in order. If no command has this id, the current row
        // stays.
        listCommands.set_current(int(i));
        listCommands.ensure_row_visible(int(i));
        return;
    }
}
