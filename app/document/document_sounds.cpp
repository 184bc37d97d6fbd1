// The Document's sounds: a command's recording and any WAV file, one at a time.
#include "app/document/document.h"

#include "foundation/log.h"

#include "platform/kernel.h"
#include "voice/wave_file_source.h"

namespace {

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
