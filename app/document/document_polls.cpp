// The Document's two polls: the listening engine, and the phone and power state.
#include "app/document/document.h"
#include "app/document/power.h"

#include "foundation/log.h"
#include "foundation/registry.h"

namespace {

constexpr double kPollSeconds = 0.2;

} // namespace

void Document::on_timer(os::Timer& timer) {
    if (&timer == &phone_timer) {
        if (is_listening())
            reset_idle_timer();
        DWORD calls = 0;
        if (!os::reg_read_dword(u"HKEY_LOCAL_MACHINE\\System\\State\\Phone", u"Active Call Count",
                                calls))
            calls = 0;
        const bool allowed = calls == 0 && !(magic_only_external_power && on_battery());
        if (allowed != system_state) {
            os::log_stream() << "system_state change state=" << allowed
                             << " calls=" << unsigned(calls) << "\n";
            system_state = allowed;
            update_magic_state();
        }
        phone_timer.start(kPollSeconds);
    } else if (&timer == &listen_timer) {
        // The engine's poll and its events come with continuous listening.
        listen_timer.start(kPollSeconds);
    }
}
