// The Document's sounds, the caller announcement and the two polls.
#include "app/document/caller_match.h"
#include "app/document/document.h"
#include "app/document/power.h"

#include "foundation/log.h"
#include "foundation/registry.h"

#include "platform/kernel.h"
#include "voice/wave_file_source.h"

namespace {

constexpr double kPollSeconds = 0.2;
constexpr DWORD kWaitStepMs = 10;

} // namespace

void Document::play(const Command& command) {
    if (!is_voice_name(command.voice))
        return;
    play_file(voice_wave_path(command.voice), false);
    os::log_stream() << "Document::play " << command.voice << "\n";
}

void Document::play_file(const std::u16string& path, bool wait) {
    stop_sound();
    sound = std::make_unique<voice::WaveFileSource>(path);
    sound->set_consumer(&player);
    player.start();
    while (wait && !player.is_done())
        Sleep(kWaitStepMs);
}

void Document::stop_sound() {
    if (sound) {
        sound->set_consumer(nullptr);
        sound.reset();
    }
}

void Document::on_caller_number(TelephoneLine& line, const std::u16string& number) {
    os::log_stream() << "Document::on_caller_number " << long(reinterpret_cast<intptr_t>(&line))
                     << " " << number << "\n";
    if (!detect_incoming)
        return;
    // Of several commands for the number, the last in the list is the one heard.
    std::vector<std::u16string> numbers;
    std::vector<const Command*> contact_commands;
    for (const Command& c : commands) {
        if (c.type == TYPE_CONTACT) {
            numbers.push_back(c.link);
            contact_commands.push_back(&c);
        }
    }
    if (std::optional<std::size_t> match = match_caller(number, numbers))
        play(*contact_commands[*match]);
}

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
