#pragma once
// The control verbs of the microphone and the speaker, and the answer to a program's request
// for an audio stream.
#include "device/server/control_verbs.h"

#include "platform/src/device_client/wire.h"

#include <string>
#include <vector>

namespace device {

class Server;

// Adds "mic" and "speaker" to the device's control verbs.
void add_audio_verbs();

// mic play FILE... | mic clear | mic position. play answers once its files were read, away
// from the device's loop.
void start_mic(Server& server, const std::vector<std::string>& args, ControlAnswer answer);
// speaker log DIR
int verb_speaker(Server& server, const std::vector<std::string>& args, std::string& out);

// Reads an audio_open request and writes its reply; `fd` is the descriptor to pass with the
// reply, or -1. False for a malformed request.
bool answer_audio_open(const std::string& program, platform::wire::Reader& request,
                       platform::wire::Writer& reply, int& fd);

} // namespace device
