#pragma once
// The one object of the main program that holds everything that is not a window: the user
// settings and the state published to the Today item, the trained commands and commands.xml, the
// audio objects, telephone and contacts, the skin and language, and the two polling timers.
// Everything runs on the UI thread. Pages reach it through Document::instance().
#include "app/document/command.h"
#include "app/document/contacts.h"
#include "app/document/document_observer.h"
#include "app/document/telephone.h"

#include "foundation/file.h"
#include "foundation/registry.h"
#include "foundation/singleton.h"
#include "foundation/timer.h"
#include "ui/skin/properties.h"
#include "voice/active_buffer.h"
#include "voice/air_engine.h"
#include "voice/duration_meter.h"
#include "voice/feature_history.h"
#include "voice/player_pcm.h"
#include "voice/record_buffer.h"
#include "voice/recorder_pcm.h"
#include "voice/wave_file_source.h"

#include "platform/window_types.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class Document;

namespace ui {
class Form;
}

// Writes a published flag (DWORD 0/1) under the settings key; the caller holds the settings mutex.
void publish_flag(const char16_t* name, bool value);

// Registration as the one Document of the process, and the observer list in registration order.
class DocumentObservers : public os::Singleton<Document> {
public:
    void add_observer(DocumentObserver* observer) { observers_.push_back(observer); }
    void remove_observer(DocumentObserver* observer) { observers_.remove(observer); }

protected:
    DocumentObservers() = default;
    ~DocumentObservers() = default;
    std::list<DocumentObserver*> observers_;
};

// The settings key, read and written only while the settings mutex is held.
inline constexpr const char16_t* kSettingsKey = u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh";
inline constexpr const char16_t* kSettingsMutex = u"Zarni Talkmesh";
// The marker the main program keeps open for writing while it runs.
inline constexpr const char16_t* kRunningMarker = u"%app_path%/running";

// Whether the program that keeps the marker runs: the marker exists and cannot be opened for
// writing.
bool main_program_running();

class Document : public DocumentObservers, public os::TimerListener, public Telephone {
public:
    // On the UI thread, after the Application.
    Document();
    ~Document() override;

    static Document* instance() { return get(); }

    // ---- settings and published state ----
    void load_settings();
    void save_settings();
    std::u16string get_text(const std::u16string& key) const;
    void notify(std::int32_t event);
    // Recomputes magic_enable and tags_exist, publishes them, switches listening to match and
    // tells the observers.
    void update_magic_state();
    // While held (a recognition runs), update_magic_state only remembers that it was asked for;
    // releasing applies it.
    void hold_magic_state(bool hold);
    // Loads the magic word's template into the listening engine, then update_magic_state.
    void load_magic_tags();
    void turn_air_recording(bool on);
    bool is_listening() const;
    // One poll of the listening engine: the index of the tag it heard, or -1.
    std::int32_t process_audio();

    // ---- utterance recording and training ----
    // Starts a 2.2 s utterance recording; listening stops meanwhile.
    void start_recording();
    // Stops any recording and publishes "Recording" = 0. A magic state change that came in
    // while an utterance was recorded is applied now, unless the magic state is held.
    void stop_recording();
    // Seconds recorded / 2.2, at most 1.0; 0 when not recording.
    double recording_progress();
    bool is_recording_utterance() const;
    // The features of the recorded utterance; false when nothing in it stands out of its noise
    // or it holds no frame.
    bool utterance_features(voice::TagVariant& features);
    // Makes the command's voice from the recorded utterance, stores its files and commands.xml.
    // False when nothing was trained: no speech, speech still going at the recording's end (said
    // too late to fit), or no free voice name for a new command; training_refusal says which.
    bool train(Command& command);
    enum class TrainingRefusal { None, NoSpeech, SpokenLate, NoVoiceName };
    TrainingRefusal training_refusal = TrainingRefusal::None;

    // ---- trained commands ----
    void load_commands();
    // False when commands.xml could not be replaced; the file on disk is then the old one.
    bool save_commands();
    void put_command(std::vector<Command>& list, const Command& command);
    void remove_command(std::vector<Command>& list, const Command& command);
    void delete_command(Command& command);

    // ---- backup and restore ----
    // Writes every file of the commands folder into the backup at `path`; a failure leaves any
    // file already there as it was.
    bool backup(const std::u16string& path);
    // Replaces the trained commands by those of the backup, then loads them. False, with the
    // commands as they were, when the backup is refused or could not be put in place.
    bool restore(const std::u16string& path);
    // Finishes or undoes a restore a kill cut short, so the commands folder holds one whole set;
    // loading the commands does it first. False when one is still left unfinished.
    bool finish_interrupted_restore();

    // ---- available commands ----
    // Rebuilds `available` for `selected_type`, marks the trained entries, sorts the list and
    // tells the observers (EVENT_COMMANDS_CHANGED).
    void build_available();
    // The entries of a type as the device offers them now, untrained and unsorted.
    std::vector<Command> collect_available(std::int32_t type);

    // ---- recognition and execution ----
    // Scores the recorded utterance against every eligible trained command (contacts, programs,
    // macros and "magic commands/off"); the best score, 0 when none scored above 0. `best` keeps
    // its content unless a command scored higher.
    float recognize(Command& best);
    // Remembers the window in front, the one "close active task" closes. Recording an utterance
    // does this, so the window is the one the user saw when the recognition began.
    void remember_active_task();
    HWND active_task() const { return active_task_; }
    // Carries the command out, when the device still offers it: what it names is looked up
    // afresh among the available commands of its type. Always 0.
    std::int32_t execute(ui::Form* main_form, const Command& command);
    // Whether execute would carry the command out.
    bool can_execute(const Command& command);
    // The macro recorder's folder ("InstallDir" of its registry key); empty when not installed.
    std::u16string macro_recorder_dir();
    // The recorder's program, or empty after telling the user that it is missing (and offering
    // its installation when the cabinet is at hand).
    std::u16string find_macro_recorder(HWND owner);
    // Forgets a trained macro and deletes its shortcut and macro file, when the command names a
    // shortcut of the recorder's folder. False when it names anything else.
    bool delete_macro(Command& command);

    // ---- sounds ----
    void play(const Command& command);
    void play_file(const std::u16string& path, bool wait);
    void stop_sound();
    // How long the current sound may be waited for: its length and a margin for the player's
    // buffers, so that a speaker that never finishes holds nothing for ever.
    double sound_wait_seconds() const;

    // ---- telephony ----
    void on_caller_number(TelephoneLine& line, const std::u16string& number) override;

    void on_timer(os::Timer& timer) override;

    // Members, in construction order.
    os::File running_file;
    ContactManagerImpl contact_manager;
    ui::Properties properties;
    bool user_wants_magic = false;
    bool detect_incoming = false;
    bool magic_only_external_power = false;
    bool magic_sensitivity = false;
    bool play_sound = true;
    bool play_commands = true;
    bool wait_confirmation = false;
    std::u16string language = u"English";
    std::vector<Command> commands;
    std::vector<Command> available;
    std::int32_t selected_type = TYPE_MAGIC;
    bool system_state = true;
    bool magic_enable = false;
    bool tags_exist = false;
    voice::PlayerPCM player;
    std::unique_ptr<voice::WaveFileSource> sound;
    std::unique_ptr<voice::RecorderPCM> recorder;
    voice::RecordBuffer record_buffer;
    voice::DurationMeter duration_meter;
    voice::FeatureHistory feature_history;
    voice::ActiveBuffer air_buffer;
    voice::AirEngine air_engine;
    os::Timer listen_timer;
    os::Timer phone_timer;

private:
    // The phone poll's call count, read through a key it keeps open.
    os::RegDwordPoll active_calls_{u"HKEY_LOCAL_MACHINE\\System\\State\\Phone",
                                   u"Active Call Count"};

    // update_magic_state was asked for while an utterance was recorded or the state was held.
    bool magic_state_pending_ = false;
    bool magic_state_held_ = false;
    // The window in front when the last utterance recording started.
    HWND active_task_ = nullptr;
    // Unlinks and drops the recorder and both audio paths, and publishes "Recording" = 0.
    void stop_audio_path();

    bool valid_command(const Command& command);
    // The available entry equal to the command, looked up afresh; false when the device no
    // longer offers it (or offers it somewhere a command must not reach).
    bool executable_target(const Command& command, Command& target);
    void execute_macro(ui::Form* main_form, const Command& target);
    void keep_damaged_commands_file();
};
