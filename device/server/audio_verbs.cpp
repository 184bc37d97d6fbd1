/*
 * Answers the "mic" and "speaker" verbs and a program's request for an audio stream by passing
 * them to the one AudioService of the process. Each entry point looks the service up anew and
 * copes with there being none. The verbs answer with 2 for wrong usage, 1 for a failure and 0 for
 * success. Playing is the one that finishes later: the files are probed here, the recording loader
 * takes their paths, and its result comes back through Server::post.
 */
#include "device/server/audio_verbs.h"

#include "device/server/audio_service.h"
#include "device/server/control_verbs.h"
#include "device/server/server.h"

#include "platform/src/wave/audio_wire.h"
#include "platform/wave.h"

#include <unistd.h>

namespace device {
namespace {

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
    // Only scripted mode is left here, the one in which script() is not null, so callers need to
    // test only the returned pointer.
    return audio->script();
}

bool absolute(const std::string& path, std::string& out) {
    if (!path.empty() && path[0] == '/')
        return true;
    out = "give " + path + " as an absolute path: the device does not share devicectl's folder\n";
    return false;
}

} // namespace

void add_audio_verbs() {
    // start_mic goes in the place for verbs that answer through a callback, since play has its
    // answer only after the files are read; verb_speaker returns its answer at once.
    add_control_verb({"mic", "play FILE...|clear|position",
                      "queue WAV files for the scripted microphone, drop them, or show its "
                      "sample position",
                      nullptr, start_mic});
    add_control_verb({"speaker", "log DIR",
                      "write each sound the speaker plays into a WAV file in DIR", verb_speaker});
}

void start_mic(Server& server, const std::vector<std::string>& args, ControlAnswer answer) {
    AudioService* audio = AudioService::current();
    std::string out;
    if (args.size() < 2)
        return answer(2, kMicUsage);
    const std::string& what = args[1];
    if (what == "position" && args.size() == 2) {
        if (!audio)
            return answer(1, "the device has no microphone\n");
        // On the machine's own microphone there is no script, so position still works and reports
        // 0 queued.
        const ScriptedMicrophone* script = audio->script();
        return answer(0, "position " + std::to_string(audio->microphone_position()) + ", queued " +
                             std::to_string(script ? script->queued() : 0) + "\n");
    }
    if (what == "clear" && args.size() == 2) {
        ScriptedMicrophone* script = scripted(audio, out);
        if (!script)
            return answer(1, out);
        // Counted before the clear, which drops the samples being counted.
        const std::uint64_t dropped = script->queued();
        script->clear();
        return answer(0, "cleared " + std::to_string(dropped) + " queued samples\n");
    }
    if (what == "play" && args.size() >= 3) {
        ScriptedMicrophone* script = scripted(audio, out);
        if (!script)
            return answer(1, out);
        // What can be told at once is told at once; the reading itself happens off the loop.
        std::vector<std::string> paths(args.begin() + 2, args.end());
        // One bad path refuses the whole command before anything is loaded: with three files and
        // the second missing, none of them is queued.
        for (const std::string& path : paths) {
            if (!absolute(path, out))
                return answer(1, out);
            std::string error;
            const int fd = open_regular_file(path, error);
            if (fd < 0)
                return answer(1, "mic play: " + error + "\n");
            ::close(fd);
        }
        Server* s = &server;
        // The posted work copies the code and the text because the callback's reference need not
        // last until it runs. The server is held by pointer, so it has to outlive the load.
        audio->recordings().load(std::move(paths), [s, answer](int code, const std::string& text) {
            s->post([answer, code, text] { answer(code, text); });
        });
        return;
    }
    answer(2, kMicUsage);
}

int verb_speaker(Server&, const std::vector<std::string>& args, std::string& out) {
    AudioService* audio = AudioService::current();
    if (args.size() != 3 || args[1] != "log") {
        out = "usage: speaker log DIR\n";
        return 2;
    }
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
    const std::uint8_t direction = request.u8();
    AudioFormat format;
    format.channels = request.u32();
    format.bits = request.u32();
    format.rate = request.u32();
    if (!request.done() || direction > platform::wave::audio_wire::output)
        return false;
    fd = -1;
    // This result stands when the process has no audio service; the request was still well formed,
    // so a reply is written with `fd` at -1.
    std::uint32_t result = MMSYSERR_NODRIVER;
    if (AudioService* audio = AudioService::current())
        fd = audio->open_stream(direction == platform::wave::audio_wire::output, format, program,
                                result);
    reply.u32(result);
    return true;
}

} // namespace device
