#pragma once
// The verbs devicectl sends to a running device. Each answers with an exit code and text; the
// device's own are in control_verbs.cpp, other services add theirs with add_control_verb.
#include <string>
#include <vector>

namespace device {

class Server;

struct ControlVerb {
    const char* name;
    const char* usage; // arguments, for help
    const char* summary;
    int (*run)(Server& server, const std::vector<std::string>& args, std::string& out);
};

const std::vector<ControlVerb>& control_verbs();
// Adds the verbs of another service of the device (sound, screen, ...) before the device serves.
void add_control_verb(const ControlVerb& verb);

// Runs args[0] with the rest as its arguments. Exit code 2 for a verb the device does not know.
int run_control(Server& server, const std::vector<std::string>& args, std::string& out);

// UTF-16 names of objects for the device's own output.
std::string utf8(const std::u16string& text);

} // namespace device
