/*
 * Holds the table of verbs a running device answers and the code that picks one. run_control finds
 * the row named by args[0], then either runs it and passes its code and text to `answer` at once,
 * or hands `answer` to the row's `start`. Rows live in one static vector that add_control_verb
 * extends, so additions belong before serving starts. The built-in verbs read the server's state
 * and print it as text; the two converters at the end move names between UTF-16 and UTF-8.
 */
#include "device/server/control_verbs.h"

#include "device/server/server.h"

#include "platform/kernel.h"

#include <cstdio>
#include <map>
#include <unistd.h>

namespace device {
namespace {

// Text longer than the width is kept whole, and the space is added either way, so neighbouring
// columns never touch: pad("PID", 8) is nine characters.
std::string pad(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text + " ";
}

// Truncates: 1.9 seconds reads as 1.
long seconds_since(Clock::time_point t) {
    return long(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - t).count());
}

// args[0] is the verb itself, so one element means no arguments. On false `out` already holds the
// complaint, and the callers return 2 without adding to it.
bool no_arguments(const std::vector<std::string>& args, std::string& out) {
    if (args.size() <= 1)
        return true;
    out = args[0] + " takes no arguments\n";
    return false;
}

std::size_t program_count(const Server& server) {
    std::size_t n = 0;
    // The comparison adds 1 for a program and 0 for a peer in another role.
    for (const PeerInfo& p : server.peers())
        n += p.role == platform::wire::Role::program;
    return n;
}

int verb_status(Server& server, const std::vector<std::string>& args, std::string& out) {
    if (!no_arguments(args, out))
        return 2;
    const ServerConfig& c = server.config();
    const Settings& s = c.settings;
    out += "running\n";
    out += "pid: " + std::to_string(::getpid()) + "\n";
    out += "root: " + c.root + "\n";
    out += "protocol: " + std::to_string(platform::wire::kVersion) + "\n";
    out += c.stay ? std::string("mode: staying\n")
                  : "mode: auto-started, leaves after " + std::to_string(c.idle_limit.count()) +
                        " s without programs\n";
    out += "uptime: " + std::to_string(seconds_since(server.started())) + " s\n";
    out +=
        "screen: " + std::to_string(s.screen_width) + "x" + std::to_string(s.screen_height) + "\n";
    out += "rotation: " + std::to_string(s.rotation) + "\n";
    out += "depth: " + std::to_string(s.depth) + "\n";
    out += "platform: " + s.platform + "\n";
    out += "oem: " + s.oem + "\n";
    out += std::string("telephony: ") + (s.telephony ? "on" : "off") + "\n";
    out += "processes: " + std::to_string(program_count(server)) + "\n";
    out += "named objects: " + std::to_string(server.objects().objects().size()) + "\n";
    return 0;
}

int verb_stop(Server& server, const std::vector<std::string>& args, std::string& out) {
    if (!no_arguments(args, out))
        return 2;
    // run_control passes on "stopping" only after this function returns, so request_stop has to
    // come back here for the text to be delivered.
    server.request_stop("asked to stop");
    out = "stopping\n";
    return 0;
}

int verb_processes(Server& server, const std::vector<std::string>& args, std::string& out) {
    if (!no_arguments(args, out))
        return 2;
    out += pad("PID", 8) + pad("HANDLES", 8) + pad("WAITS", 6) + pad("CONNECTED", 10) + "PROGRAM\n";
    for (const PeerInfo& p : server.peers()) {
        if (p.role != platform::wire::Role::program)
            continue;
        out += pad(std::to_string(p.pid), 8) + pad(std::to_string(p.handles), 8) +
               pad(std::to_string(p.waits), 6) +
               pad(std::to_string(seconds_since(p.since)) + " s", 10) + p.program + "\n";
    }
    return 0;
}

// Builds the STATE column; what it holds depends on the kind. A mutex taken twice by thread 7 of
// process 412 reads "owned by 412/7 x2".
std::string object_state(const NamedObject& o, const std::map<PeerId, pid_t>& pids) {
    switch (o.kind) {
    case ObjectKind::mutex: {
        // Peer 0 means that nobody owns the mutex.
        if (o.owner_peer == 0)
            return o.abandoned ? "free, abandoned" : "free";
        auto it = pids.find(o.owner_peer);
        // An owner that is not among the listed peers is shown as "?" rather than dropping the
        // row.
        std::string pid = it == pids.end() ? "?" : std::to_string(it->second);
        return "owned by " + pid + "/" + std::to_string(o.owner_thread) + " x" +
               std::to_string(o.recursion);
    }
    case ObjectKind::event:
        return std::string(o.signalled ? "set" : "clear") +
               (o.manual_reset ? ", manual" : ", auto");
    case ObjectKind::mapping:
        // Only a protection of exactly 0x02 prints as read-only; other values print as read-write.
        return std::to_string(o.size) + " bytes" +
               (o.protection == 0x02u ? ", read-only" : ", read-write");
    }
    return {};
}

int verb_objects(Server& server, const std::vector<std::string>& args, std::string& out) {
    if (!no_arguments(args, out))
        return 2;
    // Objects record their owner by peer id while the reader wants a pid. The map is built once,
    // from peers of every role, and serves all rows.
    std::map<PeerId, pid_t> pids;
    for (const PeerInfo& p : server.peers())
        pids[p.id] = p.pid;
    // Indexed by the numeric value of ObjectKind, so the order must match the enum, and a new kind
    // needs its word here as well as a case in object_state.
    static const char* const kinds[] = {"mutex", "event", "mapping"};
    out += pad("KIND", 8) + pad("HANDLES", 8) + pad("STATE", 26) + "NAME\n";
    for (const NamedObject* o : server.objects().objects())
        out += pad(kinds[int(o->kind)], 8) + pad(std::to_string(o->handles), 8) +
               pad(object_state(*o, pids), 26) + utf8(o->name) + "\n";
    return 0;
}

int verb_help(Server&, const std::vector<std::string>&, std::string& out) {
    out += verbs_help();
    return 0;
}

} // namespace

namespace {

// A static inside a function is built on first use, so another service can add verbs whatever the
// order of initialisation. The rows give no `start`, which leaves it null and makes run_control
// call `run`.
std::vector<ControlVerb>& verb_table() {
    static std::vector<ControlVerb> verbs = {
        {"status", "", "the device's state and settings", verb_status},
        {"stop", "", "stop the device", verb_stop},
        {"processes", "", "the connected programs", verb_processes},
        {"objects", "", "the named mutexes, events and file mappings", verb_objects},
        {"help", "", "this list", verb_help},
    };
    return verbs;
}

} // namespace

std::string verbs_help() {
    std::string out = "verbs of the device:\n";
    // `usage` is dereferenced to see whether it is empty, so a verb without arguments must give ""
    // and not null. Name and usage share a column of 20, which lines the summaries up.
    for (const ControlVerb& v : control_verbs())
        out += "  " + pad(std::string(v.name) + (*v.usage ? " " : "") + v.usage, 20) + v.summary +
               "\n";
    return out;
}

const std::vector<ControlVerb>& control_verbs() {
    return verb_table();
}

void add_control_verb(const ControlVerb& verb) {
    // Before help, which stays last.
    auto& verbs = verb_table();
    // Relies on the table never being empty and on help being its last row. Names are not
    // compared: of two equal ones run_control takes the earlier. Inserting may move the rows, so
    // no reference into the table may be held across this call.
    verbs.insert(verbs.end() - 1, verb);
}

void run_control(Server& server, const std::vector<std::string>& args, ControlAnswer answer) {
    std::string out;
    if (args.empty()) {
        // With no verb at all the caller gets the list, but with code 2 instead of the 0 that
        // "help" itself gives.
        verb_help(server, args, out);
        return answer(2, out);
    }
    for (const ControlVerb& v : control_verbs()) {
        if (args[0] != v.name)
            continue;
        // `start` wins over `run`, so a verb that answers later may leave `run` null. `answer` is
        // moved away here, and the return keeps it from being used again.
        if (v.start)
            return v.start(server, args, std::move(answer));
        int code = v.run(server, args, out);
        return answer(code, out);
    }
    answer(2, "the device knows no verb \"" + args[0] + "\"; \"help\" lists them\n");
}

std::string utf8(const std::u16string& text) {
    // The platform's converter: lone surrogates become U+FFFD.
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    // Zero comes back for an empty name as well as for a failure; both give an empty string. The
    // length is passed explicitly, so no terminator is counted in `needed`.
    if (needed <= 0)
        return {};
    std::string out(std::size_t(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), needed, nullptr,
                        nullptr);
    return out;
}

// Decodes one sequence per turn. The bytes E2 82 AC start with code 0x02 and two bytes to follow,
// become 0x82 and then 0x20AC, and are added as one unit.
std::u16string utf16(const std::string& text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Stays -1 for a byte that cannot start a sequence, such as a stray continuation byte 0x80
        // to 0xBF.
        int extra = -1;
        char32_t code = 0;
        if (c < 0x80) {
            extra = 0;
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        }
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool ok = extra >= 0 && i + std::size_t(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            ok = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out += u'\uFFFD';
            // Steps over one byte only, so whatever follows a bad lead byte is tried afresh: E2 41
            // gives U+FFFD and then "A".
            ++i;
            continue;
        }
        i += std::size_t(extra) + 1;
        if (code >= 0x10000) {
            // Splits a code above U+FFFF into a surrogate pair: U+1F600 leaves 0xF600, whose upper
            // bits give D83D and lower ten bits DE00.
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
    }
    return out;
}

} // namespace device
