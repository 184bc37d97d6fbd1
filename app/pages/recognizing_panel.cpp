// The recognition page's state machine.
#include "app/pages/recognizing_panel.h"

#include "app/document/document.h"

#include "foundation/log.h"
#include "foundation/text.h"
#include "ui/forms/form.h"
#include "ui/forms/form_impl.h"

#include "platform/window.h"

#include <cmath>

namespace {

// Matched exactly against the link of the TYPE_MAGIC commands in wait_confirmation(), which takes
// the voice tags of the two spoken answers from them.
constexpr const char16_t* kCorrectLink = u"magic commands/correct";
constexpr const char16_t* kWrongLink = u"magic commands/wrong";

// Dereferences the instance unchecked, so the Document has to exist before the panel is used.
Document& document() {
    return *Document::instance();
}

} // namespace

RecognizingPanel::RecognizingPanel(ui::ControlContainer* form, const std::u16string& name, int kind)
    : ControlPanel(form, name, kind),
      abort_item(container(), u"Abort", u":)", 0, u"#smartphone_menu#"),
      name_frame(container(), u"frmName", 0), phone_frame(container(), u"frmPhone", 0),
      accuracy_frame(container(), u"frmAccuracy", 0),
      accuracy_label(container(), u"labAccuracy", 0), correct_button(container(), u"btnCorrect", 0),
      wrong_button(container(), u"btnWrong", 0), steps_panel(container(), u"panel3Checks", 0),
      listening_check(steps_panel.container(), u"chkListening", 0),
      processing_check(steps_panel.container(), u"chkProcessing", 0),
      finished_check(steps_panel.container(), u"chkFinished", 0),
      listening_label(steps_panel.container(), u"labListening", 0),
      processing_label(steps_panel.container(), u"labProcessing", 0),
      finished_label(steps_panel.container(), u"labFinished", 0),
      progress(steps_panel.container(), u"pbRecognizing", 0), timer_(this) {
    // The steps only show where the machine is; the user cannot tick them.
    steps_panel.set_enabled(false);
    correct_button.set_enabled(false);
    wrong_button.set_enabled(false);
}

RecognizingPanel::~RecognizingPanel() = default;

// Also restarts a page that is already running. best_command_ keeps the last run's match, so the
// two answer buttons go off here and stay off until score() has filled it anew; a click on
// "correct" would otherwise execute the old command.
void RecognizingPanel::start(const std::u16string& page) {
    state_ = STATE_START;
    minimize_after_ = false;
    return_page_ = page;
    correct_button.set_enabled(false);
    wrong_button.set_enabled(false);
    name_frame.set_text(u"");
    phone_frame.set_text(u"");
    accuracy_frame.set_text(u"");
    accuracy_label.set_text(u"");
    // -1 equals none of the steps 0 to 2, so all six checks are cleared.
    show_step(-1);
    progress.set_value(0.0);
    // A magic word heard before the page ends would restart it and drop what it recognised.
    document().hold_magic_state(true);
    document().turn_air_recording(false);
    // Nothing is recorded yet: the first tick does that, which gives the caller time to show the
    // page.
    restart_timer(kStepSeconds);
}

// Checks the indicator and label of one step (0 listening, 1 processing, 2 finished) and
// unchecks the others.
void RecognizingPanel::show_step(int step) {
    listening_check.set_checked(step == 0);
    listening_label.set_checked(step == 0);
    processing_check.set_checked(step == 1);
    processing_label.set_checked(step == 1);
    finished_check.set_checked(step == 2);
    finished_label.set_checked(step == 2);
}

// Keeps the interval for timer_seconds(); it is 0.1 s between steps, 2 s for the failure message
// and 5 s for a confirmation.
void RecognizingPanel::restart_timer(double seconds) {
    timer_seconds_ = seconds;
    timer_.start(seconds);
}

void RecognizingPanel::play_skin_sound(const std::u16string& file_name, bool wait) {
    // The cut keeps the separator: "skins/a.skin" has its last slash at 5, so substr(0, 6) gives
    // "skins/". A path without any separator gives an empty folder, and the bare file name is
    // played.
    const std::u16string& skin = properties()->skin_path();
    const std::size_t slash = skin.find_last_of(u"\\/");
    const std::u16string folder = slash == std::u16string::npos ? u"" : skin.substr(0, slash + 1);
    document().play_file(folder + file_name, wait);
}

// Each tick handles one state. Cases that break share the 0.1 s restart at the end; cases that
// return have set a longer interval themselves or have ended the page through finish().
void RecognizingPanel::on_timer(os::Timer& timer) {
    if (&timer != &timer_)
        return;
    Document& d = document();
    switch (state_) {
    // The start sound is played with wait set, before recording starts, so that it does not end up
    // in the utterance.
    case STATE_START:
        if (d.play_sound)
            play_skin_sound(u"start.wav", true);
        d.start_recording();
        show_step(0);
        // With the baseline at 0, a recording that never leaves 0 counts as stalled from its first
        // listening tick.
        last_progress_ = 0.0;
        stalled_steps_ = 0;
        state_ = STATE_LISTENING;
        break;
    case STATE_LISTENING: {
        const double p = d.recording_progress();
        progress.set_value(p);
        // Scoring is left to the next tick, so the page can show the processing step before
        // recognize() runs.
        if (p >= 1.0) {
            state_ = STATE_SCORING;
            show_step(1);
        } else if (p != last_progress_) {
            last_progress_ = p;
            stalled_steps_ = 0;
        } else if (++stalled_steps_ >= kStallSteps) {
            os::log_stream() << "RecognizingPanel: the recording made no progress\n";
            d.stop_recording();
            show_not_recognized();
        }
        break;
    }
    case STATE_SCORING:
        score();
        break;
    case STATE_NOT_RECOGNIZED:
        // The state moves on first, so the tick after the 2 s message lands in the default case,
        // which calls finish(false).
        state_ = STATE_CLOSING;
        if (d.play_sound)
            play_skin_sound(u"wrong.wav", false);
        restart_timer(kMessageSeconds);
        return;
    case STATE_RECOGNIZED: {
        ui::Form* main = form();
        // Has to be worked out before the window is raised below; afterwards the form would look
        // as if the user had been working in it all along. The window is minimised again only if
        // it was hidden or in the background.
        minimize_after_ = !(main && main->is_visible() && GetForegroundWindow() == main->window());
        if (main) {
            main->impl().bring_to_front();
            main->show(true);
        }
        if (d.play_sound)
            play_skin_sound(u"right.wav", true);
        if (!d.play_commands) {
            wait_confirmation();
            return;
        }
        state_ = STATE_PLAYING;
        d.play(best_command_);
        // Rounded up to whole ticks: a wait of 1.25 s gives 12.5 and so 13 steps. A wait of 0
        // gives 0 steps, and the next tick goes on to the confirmation.
        playing_steps_left_ = int(std::ceil(d.sound_wait_seconds() / kStepSeconds));
        break;
    }
    case STATE_PLAYING:
        // A speaker that never finishes must not hold the page.
        if (d.player.is_done() || --playing_steps_left_ <= 0) {
            wait_confirmation();
            return;
        }
        break;
    // The only tick in this state is the 5 s timeout, and silence counts as "wrong": nothing is
    // executed.
    case STATE_CONFIRMING:
        os::log_stream() << "RecognizingPanel: no confirmation in time\n";
        finish(false);
        return;
    default:
        finish(false);
        return;
    }
    restart_timer(kStepSeconds);
}

// Leaves either STATE_RECOGNIZED or STATE_NOT_RECOGNIZED behind for the next tick to act on.
// recognize() fills best_command_ and returns its score.
void RecognizingPanel::score() {
    const float best = document().recognize(best_command_);
    show_step(2);
    // Written as a negated comparison so that a NaN score is rejected along with zero and negative
    // ones.
    if (!(best > 0.0f)) {
        os::log_stream() << "RecognizingPanel: not recognised\n";
        show_not_recognized();
        return;
    }
    os::log_stream() << "RecognizingPanel: recognised " << best_command_.name << " " << int(best)
                     << "%\n";
    state_ = STATE_RECOGNIZED;
    name_frame.set_text(best_command_.name);
    if (best_command_.type == TYPE_CONTACT)
        phone_frame.set_text(best_command_.link);
    // The score is cut, not rounded: 87.9 shows as "87%".
    accuracy_frame.set_text(liba::widen(std::to_string(int(best))) + u"%");
    accuracy_label.set_text(document().get_text(u"Accuracy"));
    // From here best_command_ belongs to this run, so the user may answer by button at once, even
    // while the command is still being played.
    correct_button.set_enabled(true);
    wrong_button.set_enabled(true);
}

// Sets only the state and the text; the next tick plays the sound and starts the 2 s during which
// the message stays.
void RecognizingPanel::show_not_recognized() {
    state_ = STATE_NOT_RECOGNIZED;
    name_frame.set_text(document().get_text(u"Not_recognized"));
}

void RecognizingPanel::wait_confirmation() {
    Document& d = document();
    if (!d.wait_confirmation) {
        finish(true);
        return;
    }
    // Set before listening starts, because on_event() drops answers in any other state.
    state_ = STATE_CONFIRMING;
    // Slot 1 is "correct" and slot 2 is "wrong"; slot 0 stays default-constructed, as does the
    // slot of an answer that has no magic command. If two commands share a link, the later one
    // wins.
    std::vector<voice::VoiceTag> tags(3);
    for (const Command& c : d.commands) {
        if (c.type != TYPE_MAGIC)
            continue;
        if (c.link == kCorrectLink)
            tags[1] = c.tag;
        else if (c.link == kWrongLink)
            tags[2] = c.tag;
    }
    d.air_engine.set_tags(tags);
    d.air_engine.set_sensitivity(1.0);
    d.turn_air_recording(true);
    os::log_stream() << "RecognizingPanel: waiting for a confirmation\n";
    restart_timer(kConfirmSeconds);
}

// The common end for the timer, the buttons, the "Abort" command and a spoken answer, so it can
// come in any state. Cancelling the timer and stopping the recording keep an interrupted run from
// going on behind the next page. The magic tags are loaded again before the hold is lifted,
// because wait_confirmation() may have put the answer tags in their place.
void RecognizingPanel::finish(bool execute) {
    os::log_stream() << "RecognizingPanel::finish execute=" << (execute ? "yes" : "no") << "\n";
    state_ = STATE_CLOSING;
    timer_.cancel();
    Document& d = document();
    d.stop_recording();
    d.load_magic_tags();
    d.hold_magic_state(false);
    // The page switch may hide this page; what follows uses only the form and the Document.
    ui::Form* main = form();
    // Copied before the page switch, so that a start() running during it, which clears
    // minimize_after_, cannot change what happens below.
    const Command command = best_command_;
    const bool minimize = minimize_after_;
    if (ControlEvents* target = event_target())
        target->on_command(return_page_);
    if (minimize && main)
        main->minimize();
    // Comes last, so that the minimising above cannot follow whatever the command brings to the
    // screen.
    if (execute)
        d.execute(main, command);
}

bool RecognizingPanel::on_clicked(ui::Control* sender, const ui::PenClick& click) {
    if (sender == &correct_button) {
        finish(true);
        return true;
    }
    // The cancel button has no member here and is recognised by its name; it ends the page just as
    // "wrong" does.
    if (sender == &wrong_button || (sender && sender->name() == u"btnCancel")) {
        finish(false);
        return true;
    }
    return ControlPanel::on_clicked(sender, click);
}

bool RecognizingPanel::on_command(const std::u16string& command) {
    if (command == u"Abort") {
        finish(false);
        return true;
    }
    return ControlPanel::on_command(command);
}

// finish() moves the state to STATE_CLOSING, so a second answer heard after the first is ignored.
void RecognizingPanel::on_event(std::int32_t& event) {
    if (state_ != STATE_CONFIRMING)
        return;
    if (event == EVENT_CONFIRM_CORRECT || event == EVENT_CONFIRM_WRONG) {
        const bool correct = event == EVENT_CONFIRM_CORRECT;
        os::log_stream() << "RecognizingPanel: heard " << (correct ? "correct" : "wrong") << "\n";
        finish(correct);
    }
}
