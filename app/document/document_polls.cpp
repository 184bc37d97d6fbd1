// The Document's two polls: the listening engine, and the phone and power state.
#include "app/document/document.h"
#include "app/document/power.h"

#include "foundation/log.h"
#include "foundation/registry.h"

#include "platform/kernel.h"

namespace {

constexpr double kPollSeconds = 0.2;

} // namespace

void Document::on_timer(os::Timer& timer) {
    if (&timer == &phone_timer) {
        if (is_listening())
            reset_idle_timer();
        DWORD calls = 0;
        // A call count that cannot be read is taken as no calls, so a failed read does not by
        // itself stop the listening.
        if (!active_calls_.read(calls))
            calls = 0;
        // One active call gives false whatever the power. With no calls, battery power gives false
        // only if the user restricted listening to external power.
        const bool allowed = calls == 0 && !(magic_only_external_power && on_battery());
        // Acts on changes only: update_magic_state may rebuild the recorder, and doing that at
        // every poll would keep interrupting the listening.
        if (allowed != system_state) {
            os::log_stream() << "system_state change state=" << allowed
                             << " calls=" << unsigned(calls) << "\n";
            system_state = allowed;
            update_magic_state();
        }
        phone_timer.start(kPollSeconds);
    } else if (&timer == &listen_timer) {
        switch (process_audio()) {
        case 0:
            notify(EVENT_MAGIC_WORD);
            break;
        case 1:
            notify(EVENT_CONFIRM_CORRECT);
            break;
        case 2:
            notify(EVENT_CONFIRM_WRONG);
            break;
        default:
            break;
        }
        listen_timer.start(kPollSeconds);
    }
}

// Returns the engine's result, or -1 when there is nothing to report; on_timer turns 0, 1 and 2
// into events.
std::int32_t Document::process_audio() {
    os::log_stream() << "process_audio " << unsigned(GetTickCount()) << "\n";
    // Done before the listening check, so a finished sound is released even while listening is
    // off.
    if (sound && sound->is_done())
        stop_sound();
    if (!is_listening())
        return -1;
    os::log_stream() << "process_audio1\n";
    // The microphone hears nothing while the speaker plays, and starts afresh after it.
    if (player.is_done()) {
        if (recorder && !recorder->consumer()) {
            os::log_stream() << "process_audio: recorder->set_consumer( &air_buffer )\n";
            // Reset before the microphone is connected again, so sound from before the playback is
            // not joined to what follows.
            air_engine.reset();
            recorder->set_consumer(&air_buffer);
            return -1;
        }
    } else if (recorder && recorder->consumer()) {
        os::log_stream() << "process_audio: recorder->set_consumer(0)\n";
        recorder->set_consumer(nullptr);
        return -1;
    }
    os::log_stream() << "process_audio2 magic tags=" << unsigned(air_engine.tags().size()) << "\n";
    if (air_engine.is_recognized()) {
        os::log_stream() << "process_audio air_engine.is_recognized()\n";
        const std::int32_t result = air_engine.take_result();
        if (result >= 0)
            return result;
    }
    os::log_stream() << "process_audio3\n";
    return -1;
}
