/*
 * Answers the "mic" and "speaker" control verbs and the requests of programs to open an audio
 * stream, all through the current AudioService. add_audio_verbs registers the two verbs; their
 * handlers look the service up at each call, put their text in `out` and return 0 for success, 1
 * when the device cannot do it and 2 for wrong arguments. Playing and clearing go through
 * scripted(), which settles whether there is a microphone to feed. Stream requests use the wire
 * format instead and carry their result code in the reply.
 */
#include "device/audio_verbs.h"

#include "device/audio_convert.h"
#include "device/audio_service.h"
#include "device/control_verbs.h"

#include "platform/src/wave/audio_wire.h"
#include "platform/wave.h"

namespace device {
namespace {

// Sent for a wrong "mic" command; the help text registered in add_audio_verbs repeats these forms,
// so a new one belongs in both.
constexpr const char* kMicUsage = "usage: mic play FILE... | mic clear | mic position\n";

// The scripted microphone, or null with the reason in `out`.
ScriptedMicrophone* scripted(AudioService* audio, std::string& out) {
    if (!audio || audio->mode() == AudioMode::none) {
        out = "the device has no microphone (it runs with --audio none)\n";
        return nullptr;
    }
    if (audio->mode() == AudioMode::sdl) {
        out = "the microphone is this machine's own; recordings play into a scripted "
              "microphone (a headless device, or --audio scripted)\n";
        return nullptr;
    }
    return audio->script();
}

bool absolute(const std::string& path, std::string& out) {
    // An empty path is refused as well, before its first character is looked at.
    if (!path.empty() && path[0] == '/')
        return true;
    out = "give " + path + " as an absolute path: the device does not share devicectl's folder\n";
    return false;
}

} // namespace

void add_audio_verbs() {
    add_control_verb({"mic", "play FILE...|clear|position",
                      "queue WAV files for the scripted microphone, drop them, or show its "
                      "sample position",
                      verb_mic});
    add_control_verb({"speaker", "log DIR",
                      "write each sound the speaker plays into a WAV file in DIR", verb_speaker});
}

int verb_mic(Server&, const std::vector<std::string>& args, std::string& out) {
    AudioService* audio = AudioService::current();
    // args[0] is the verb itself, so the subcommand is args[1] and files start at args[2]. A known
    // subcommand with the wrong number of arguments, such as "mic clear now", matches no branch
    // and ends at the usage text.
    if (args.size() < 2) {
        out = kMicUsage;
        return 2;
    }
    const std::string& what = args[1];
    if (what == "position" && args.size() == 2) {
        if (!audio) {
            out = "the device has no microphone\n";
            return 1;
        }
        // This does not go through scripted(), so the position is also shown when there is no
        // script; the queue then counts as 0.
        const ScriptedMicrophone* script = audio->script();
        out = "position " + std::to_string(audio->microphone_position()) + ", queued " +
              std::to_string(script ? script->queued() : 0) + "\n";
        return 0;
    }
    if (what == "clear" && args.size() == 2) {
        ScriptedMicrophone* script = scripted(audio, out);
        if (!script)
            return 1;
        // Counted before clear() empties the queue.
        const std::uint64_t dropped = script->queued();
        script->clear();
        out = "cleared " + std::to_string(dropped) + " queued samples\n";
        return 0;
    }
    if (what == "play" && args.size() >= 3) {
        ScriptedMicrophone* script = scripted(audio, out);
        if (!script)
            return 1;
        // Every file is read before any is queued: a bad one queues nothing.
        std::vector<std::vector<std::int16_t>> recordings;
        for (std::size_t i = 2; i < args.size(); ++i) {
            if (!absolute(args[i], out))
                return 1;
            std::string error;
            auto wave = read_wave_file(args[i], error);
            if (!wave) {
                out = "mic play: " + error + "\n";
                return 1;
            }
            recordings.push_back(to_voice_samples(*wave));
        }
        std::uint64_t samples = 0;
        std::uint64_t end = 0;
        for (auto& r : recordings) {
            // The size is taken before the move, after which the vector's content can no longer be
            // relied on.
            samples += r.size();
            // Each recording overwrites `end`, so the answer gives the position after the last
            // one. At least one file is present here, so it is always set.
            end = script->queue(std::move(r));
        }
        out = "queued " + std::to_string(samples) + " samples, ending at position " +
              std::to_string(end) + "\n";
        return 0;
    }
    out = kMicUsage;
    return 2;
}

int verb_speaker(Server&, const std::vector<std::string>& args, std::string& out) {
    AudioService* audio = AudioService::current();
    if (args.size() != 3 || args[1] != "log") {
        out = "usage: speaker log DIR\n";
        return 2;
    }
    // Unlike "mic play", this also works with this machine's own sound; only a device without
    // audio is refused.
    if (!audio || audio->mode() == AudioMode::none) {
        out = "the device has no speaker (it runs with --audio none)\n";
        return 1;
    }
    if (!absolute(args[2], out))
        return 1;
    std::string error;
    if (!audio->speaker_log().set_folder(args[2], error)) {
        out = "speaker log: " + error + "\n";
        return 1;
    }
    out = "each sound from now on is written into " + args[2] + "\n";
    return 0;
}

bool answer_audio_open(const std::string& program, platform::wire::Reader& request,
                       platform::wire::Writer& reply, int& fd) {
    // The fields must be read in the order they were sent: one byte of direction, then channels,
    // bits and rate as 32-bit numbers.
    const std::uint8_t direction = request.u8();
    AudioFormat format;
    format.channels = request.u32();
    format.bits = request.u32();
    format.rate = request.u32();
    // A malformed request is turned away before `reply` or `fd` is touched.
    if (!request.done() || direction > platform::wave::audio_wire::output)
        return false;
    fd = -1;
    // Without a service this code and the descriptor -1 are the answer. The function still returns
    // true, because a refused open is a valid reply and not a malformed request.
    std::uint32_t result = MMSYSERR_NODRIVER;
    if (AudioService* audio = AudioService::current())
        fd = audio->open_stream(direction == platform::wave::audio_wire::output, format, program,
                                result);
    reply.u32(result);
    return true;
}

} // namespace device
