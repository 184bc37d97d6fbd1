/*
 * Keeps the record of program starts that the request handlers, the verb and the sync check share
 * through g_programs. A start report is logged and appended to a list together with the process's
 * start time, and later lookups trust an entry only while that time still matches. Path questions
 * go first to the server's connected processes and then to the list. add_program_service has to
 * run before a request arrives, because the handlers use its pointers without testing them;
 * programs_starting does test and answers false.
 */
#include "device/server/program_service.h"

#include "device/server/control_verbs.h"
#include "device/server/device_log.h"
#include "device/server/process_start_time.h"
#include "device/server/server.h"

#include "platform/src/shell/program_wire.h"

#include <algorithm>
#include <cstdio>
#include <deque>

namespace device {
namespace {

namespace wire = platform::wire;
namespace program_wire = platform::program_wire;

constexpr std::size_t kKeptStarts = 1000;
// How long a program just started is waited for by sync before it connects: long enough for a
// slow start on a busy machine, short enough that a program that never speaks to the device
// costs a sync little.
constexpr auto kConnectGrace = std::chrono::seconds(10);

// A start time of 0 means the process was already gone when its report was handled. Such an entry
// is still listed, but it never answers a path question or holds up a sync.
struct StartRecord {
    pid_t pid = 0;
    unsigned long long began = 0;
    std::u16string program;
    std::u16string line;
    Clock::time_point reported;
    bool connected = false; // seen connected once: a program that lets go later is not waited for
};

struct Programs {
    Server* server = nullptr;
    DeviceLog* log = nullptr;
    std::deque<StartRecord> starts;
};

Programs g_programs;

// Works on the UTF-8 bytes: a tab becomes \x09, so text from a program cannot break the tabs and
// line ends that verb_started puts between its fields. The casts matter where char is signed,
// since bytes from 0x80 up would otherwise compare below 0x20.
std::string shown(const std::u16string& text) {
    std::string out;
    for (char c : utf8(text)) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X",
                          unsigned(static_cast<unsigned char>(c)));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

bool answer_started(const std::string& starter, wire::Reader& request, wire::Writer&, int&) {
    const pid_t pid = pid_t(request.u32());
    const std::uint32_t error = request.u32();
    std::u16string program = request.text16(program_wire::kMaxPath);
    std::u16string line = request.text16(program_wire::kMaxCommandLine);
    std::u16string file = request.text16(program_wire::kMaxPath);
    if (!request.done())
        return false;
    // A refused start is still a well-formed request, so it is logged and answered with true;
    // false is kept for requests that do not parse.
    if (error != 0 || pid <= 0) {
        g_programs.log->line(starter + " could not open \"" + shown(file) + "\" with \"" +
                             shown(line) + "\": error " + std::to_string(error));
        return true;
    }
    g_programs.log->line(starter + " started " + shown(program) + " \"" + shown(line) +
                         "\" as process " + std::to_string(pid) +
                         (file != program ? " for \"" + shown(file) + "\"" : ""));
    // The texts are moved only after the log line above has used them. Appending keeps the list in
    // order of report, which programs_starting needs for stopping early.
    g_programs.starts.push_back(StartRecord{pid, process_start_time(pid), std::move(program),
                                            std::move(line), Clock::now()});
    while (g_programs.starts.size() > kKeptStarts)
        g_programs.starts.pop_front();
    return true;
}

bool answer_path(const std::string&, wire::Reader& request, wire::Writer& reply, int&) {
    const pid_t pid = pid_t(request.u32());
    if (!request.done())
        return false;
    std::optional<std::u16string> path;
    if (pid > 0)
        path = g_programs.server->program_path(pid);
    if (!path && pid > 0) {
        // Process ids are reused, so the id alone is not enough: the start time must match too. A
        // process that has ended gives 0, which skips the search.
        const unsigned long long began = process_start_time(pid);
        for (auto it = g_programs.starts.rbegin(); began && it != g_programs.starts.rend(); ++it)
            if (it->pid == pid && it->began == began) {
                path = it->program;
                break;
            }
    }
    // Both fields are written in either case: an unknown process gets 0 and an empty text.
    reply.u8(path ? 1 : 0)
        .text16(path ? std::u16string_view(*path).substr(0, program_wire::kMaxPath)
                     : std::u16string_view());
    return true;
}

int verb_started(Server&, const std::vector<std::string>& args, std::string& out) {
    if (args.size() != 1) {
        out = "started takes nothing\n";
        return 2;
    }
    for (const StartRecord& s : g_programs.starts)
        out += std::to_string(s.pid) + "\t" + shown(s.program) + "\t" + shown(s.line) + "\t" +
               std::to_string(s.began) + "\n";
    return 0;
}

} // namespace

bool programs_starting(Clock::time_point now) {
    if (!g_programs.server)
        return false;
    std::vector<PeerInfo> peers;
    // Goes from the newest start back and stops at the first one past the grace time, as those
    // before it were reported earlier still.
    for (auto it = g_programs.starts.rbegin();
         it != g_programs.starts.rend() && now - it->reported < kConnectGrace; ++it) {
        if (peers.empty())
            peers = g_programs.server->peers();
        const pid_t pid = it->pid;
        it->connected =
            it->connected || std::any_of(peers.begin(), peers.end(),
                                         [pid](const PeerInfo& p) { return p.pid == pid; });
        // A program that ended without connecting now gives 0 or another start time, so it is no
        // longer waited for.
        if (!it->connected && it->began != 0 && process_start_time(pid) == it->began)
            return true;
    }
    return false;
}

void add_program_service(Server& server, DeviceLog& log) {
    g_programs.server = &server;
    g_programs.log = &log;
    server.add_request_handler(program_wire::kProgramStarted, &answer_started);
    server.add_request_handler(program_wire::kProcessPath, &answer_path);
}

void add_program_verbs() {
    add_control_verb(
        {"started", "",
         "the programs started on the device: process id, program, command line and the "
         "process's start time",
         verb_started});
}

} // namespace device
