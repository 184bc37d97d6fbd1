/*
 * Loads the touch driver, then either replays one macro or becomes the resident recorder. The
 * resident copy owns a named mutex; a later copy finds it taken, signals the run event and exits.
 * After each session the loop sets the end event and sleeps until told to run again or stop.
 */
#include "recorder/stepcaster.h"

#include "recorder/stylus_recorder.h"
#include "recorder/touch_hook.h"

#include "platform/errors.h"
#include "platform/kernel.h"

namespace stepcaster {
namespace {

void replay_macro(const std::u16string& command_line) {
    StylusRecorder recorder;
    recorder.play(command_line);
}

void run_resident() {
    HANDLE run = CreateEventW(nullptr, FALSE, FALSE, u"ZarniStepcasterRunEvent");
    HANDLE end = CreateEventW(nullptr, FALSE, FALSE, u"ZarniStepcasterEndEvent");
    HANDLE stop = CreateEventW(nullptr, FALSE, FALSE, u"ZarniStepcasterStopEvent");
    if (!run || !end || !stop)
        return;
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"ZarniStepcasterMutex");
    if (!mutex)
        return;
    // Read right after CreateMutexW, before another call can change the last error.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        SetEvent(run);
        return;
    }
    StylusRecorder recorder;
    for (;;) {
        recorder.record_session();
        SetEvent(end);
        const HANDLE waits[2] = {run, stop};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
            break;
        // Takes back an end signal nobody waited for, so it is not mistaken for the next
        // session's.
        ResetEvent(end);
    }
}

} // namespace

int run_stepcaster(const std::u16string& command_line) {
    load_touch_driver();
    if (!command_line.empty())
        replay_macro(command_line);
    else
        run_resident();
    return 0;
}

} // namespace stepcaster
