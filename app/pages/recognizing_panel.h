#pragma once
// The recognition page: records one utterance, shows the trained command it matches best with
// its score, waits for a confirmation when the user asked for one, then goes back to the page it
// came from and has the Document carry the command out. A state machine on a 0.1 s timer drives
// it; the main form hosts it as "panelRecognizing".
#include "app/document/command.h"
#include "app/document/document_observer.h"

#include "foundation/timer.h"
#include "ui/controls/buttons/control_button.h"
#include "ui/controls/buttons/control_check.h"
#include "ui/controls/control_frame.h"
#include "ui/controls/control_panel.h"
#include "ui/controls/control_progress.h"
#include "ui/menus/control_menu_item.h"

#include <cstdint>
#include <string>

class RecognizingPanel : public ui::ControlPanel,
                         public os::TimerListener,
                         public DocumentObserver {
public:
    enum State : std::int32_t {
        STATE_START = 0,
        STATE_LISTENING = 1,
        STATE_SCORING = 2,
        STATE_NOT_RECOGNIZED = 3,
        STATE_RECOGNIZED = 4,
        STATE_PLAYING = 5,
        STATE_CONFIRMING = 6,
        STATE_CLOSING = 7,
    };

    // There must be a Document.
    RecognizingPanel(ui::ControlContainer* form, const std::u16string& name, int kind);
    ~RecognizingPanel() override;

    // Resets the page and starts the machine; `page` is the page command that ends it ("Main",
    // "Commands" or "Settings"). Called before the page is shown.
    void start(const std::u16string& page);
    // Ends the page: listening for the magic word again, back to the page it came from, and the
    // command carried out when `execute` is set.
    void finish(bool execute);
    // Executes at once or listens for "correct" and "wrong" for a while.
    void wait_confirmation();
    // Plays a file of the loaded skin's folder.
    void play_skin_sound(const std::u16string& file_name, bool wait);

    bool on_clicked(ui::Control* sender, const ui::PenClick& click) override;
    bool on_command(const std::u16string& command) override;
    // The controls' own window timers stay as the panel hands them on.
    using ControlPanel::on_timer;
    void on_timer(os::Timer& timer) override;
    void on_event(std::int32_t& event) override;

    std::int32_t state() const { return state_; }
    const Command& best_command() const { return best_command_; }
    const std::u16string& return_page() const { return return_page_; }
    bool minimize_after() const { return minimize_after_; }
    os::Timer& timer() { return timer_; }
    // The interval the timer was last started with.
    double timer_seconds() const { return timer_seconds_; }

    static constexpr double kStepSeconds = 0.1;
    // Listening that makes no progress for this many steps (5 s at least) ends as not
    // recognised: a microphone that delivers nothing must not hold the page for ever.
    static constexpr int kStallSteps = 50;
    static constexpr double kConfirmSeconds = 5.0;
    static constexpr double kMessageSeconds = 2.0;

    // The controls, in construction order.
    ui::ControlMenuItem abort_item;
    ui::ControlFrame name_frame;
    ui::ControlFrame phone_frame;
    ui::ControlFrame accuracy_frame;
    ui::ControlFrame accuracy_label;
    ui::ControlButton correct_button;
    ui::ControlButton wrong_button;
    ui::ControlPanel steps_panel;
    ui::ControlCheck listening_check;
    ui::ControlCheck processing_check;
    ui::ControlCheck finished_check;
    ui::ControlCheck listening_label;
    ui::ControlCheck processing_label;
    ui::ControlCheck finished_label;
    ui::ControlProgress progress;

private:
    void score();
    void show_not_recognized();
    void show_step(int step);
    void restart_timer(double seconds);

    std::int32_t state_ = STATE_START;
    Command best_command_;
    bool minimize_after_ = false;
    std::u16string return_page_;
    os::Timer timer_;
    double timer_seconds_ = 0.0;
    // Listening steps since the recording progress last moved.
    int stalled_steps_ = 0;
    double last_progress_ = 0.0;
    // Steps the playing state may still wait for the player.
    int playing_steps_left_ = 0;
};
