#pragma once
// One recorder: it records a macro over the program in front and saves it with its shortcut and
// the name hand-over, or replays a saved macro.
#include "recorder/macro_file.h"
#include "recorder/macro_recording.h"

#include "foundation/exchange_buffer.h"

#include <optional>
#include <string>

namespace stepcaster {

class StylusRecorder {
public:
    StylusRecorder();
    virtual ~StylusRecorder() = default;
    StylusRecorder(const StylusRecorder&) = delete;
    StylusRecorder& operator=(const StylusRecorder&) = delete;

    // Asks the user to set up, hooks the stylus, records until the stop square is tapped, then
    // saves. False when nothing was saved for a fault.
    bool record_session();
    // Replays the macro the command line names once.
    bool play(const std::u16string& command_line);

private:
    bool save_macro();

    std::optional<std::u16string> target_;
    MacroRecording recording_;
    os::ExchangeBuffer exchange_;
};

// The longest pause a replay keeps: a longer one in a macro file is cut to this.
inline constexpr std::uint32_t kLongestReplayPause = 60 * 1000;

// Replays the events onto the screen as it is now (it may have turned since the recording).
void play_events(const std::vector<MacroEvent>& events);

// The recorder's folder: its own program's, with the trailing "\".
std::u16string recorder_folder();
// The macro saved under `name` in `folder`; none (logged) when it is missing or damaged.
std::optional<Macro> load_macro(const std::u16string& folder, const std::u16string& name);
// Writes the macro file, hidden; false when it cannot be written whole.
bool save_macro_file(const std::u16string& path, const Macro& macro);

} // namespace stepcaster
