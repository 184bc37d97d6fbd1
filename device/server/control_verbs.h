#pragma once
// The verbs devicectl sends to a running device. Each answers with an exit code and text; the
// device's own are in control_verbs.cpp, other services add theirs with add_control_verb.
#include <functional>
#include <string>
#include <vector>

namespace device {

class Server;

// The answer of a verb that finishes later (sync waits for the programs): given once, at a later
// turn of the device's loop, with the exit code and text.
using ControlAnswer = std::function<void(int code, const std::string& out)>;

struct ControlVerb {
    const char* name;
    const char* usage; // arguments, for help
    const char* summary;
    int (*run)(Server& server, const std::vector<std::string>& args, std::string& out);
    // Instead of `run`, for a verb that answers later.
    void (*start)(Server& server, const std::vector<std::string>& args,
                  ControlAnswer answer) = nullptr;
};

const std::vector<ControlVerb>& control_verbs();
// The list "help" answers: each verb with its arguments and what it does.
std::string verbs_help();
// Adds the verbs of another service of the device (sound, screen, ...) before the device serves.
void add_control_verb(const ControlVerb& verb);

// Runs args[0] with the rest as its arguments; `answer` is called at once, or later for a verb
// that finishes later. Exit code 2 for a verb the device does not know.
void run_control(Server& server, const std::vector<std::string>& args, ControlAnswer answer);

// UTF-16 names of objects for the device's own output.
std::string utf8(const std::u16string& text);
// UTF-8 of the command line as UTF-16; a malformed sequence becomes U+FFFD.
std::u16string utf16(const std::string& text);

} // namespace device
