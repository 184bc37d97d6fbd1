// The Document's sounds: a command's recording and any WAV file, one at a time.
#include "app/document/document.h"

#include "foundation/log.h"
#include "foundation/stopwatch.h"

#include "platform/kernel.h"

namespace {

constexpr DWORD kWaitStepMs = 10;
// Beyond its length a sound may wait for the player's buffers.
constexpr double kWaitMarginSeconds = 1.5;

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
    // A file that cannot be opened has been played already.
    if (!wait || !sound->is_ok())
        return;
    const double bound = sound_wait_seconds();
    const os::Stopwatch waited;
    while (!player.is_done() && waited.elapsed() < bound)
        Sleep(kWaitStepMs);
}

double Document::sound_wait_seconds() const {
    return (sound && sound->is_ok() ? sound->duration() : 0.0) + kWaitMarginSeconds;
}

void Document::stop_sound() {
    if (sound) {
        sound->set_consumer(nullptr);
        sound.reset();
    }
}
