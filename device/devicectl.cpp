// devicectl: drives the running device of a device root from the command line and from tests.
// The verbs are the device's own ("devicectl help" lists them); this program carries them there.
#include "device/server/control_verbs.h"
#include "device/server/device_verbs.h"
#include "device/server/root_folder.h"

#include "platform/src/device_client/socket_address.h"
#include "platform/src/device_client/wire.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

namespace wire = platform::wire;

constexpr const char* kUsage =
    "usage: devicectl [--root FOLDER] VERB [ARGUMENTS...] [--then VERB [ARGUMENTS...]]...\n"
    "Drives the running device of a device root (--root, else $TALKMESH_DEVICE, else the\n"
    "default root); never starts one. \"devicectl help\" lists the device's verbs, with or\n"
    "without a device. Verbs joined by --then run in turn, up to the first that fails.\n";

constexpr int kReplyTimeoutMs = 60000;
// sync waits up to ten minutes for the programs.
constexpr int kSyncReplyTimeoutMs = 620000;
constexpr int kStopTimeoutMs = 30000;

// A socket may take only part of the bytes, so the loop goes on from where the last send stopped.
// MSG_NOSIGNAL turns a connection closed by the device into a false result instead of a SIGPIPE
// that ends devicectl.
bool send_all(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return true;
}

// Reads `want` bytes; false on end, error or time-out.
bool read_exactly(int fd, std::uint8_t* p, std::size_t want, int timeout_ms) {
    while (want > 0) {
        pollfd pfd{fd, POLLIN, 0};
        // The time-out starts anew for each piece and after each interruption, so it limits the
        // silence between pieces, not the whole read.
        int r = ::poll(&pfd, 1, timeout_ms);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        ssize_t n = ::recv(fd, p, want, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        want -= std::size_t(n);
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> read_reply(int fd, wire::Type type,
                                                    int timeout_ms = kReplyTimeoutMs) {
    std::uint8_t header_bytes[wire::kHeaderSize];
    if (!read_exactly(fd, header_bytes, sizeof header_bytes, timeout_ms))
        return std::nullopt;
    wire::Header h = wire::read_header(header_bytes);
    // The size is checked before the body is allocated, so a wrong header cannot demand a huge
    // buffer. The type must be that of the request with the reply bit set, and a reply that
    // announces descriptors is refused.
    if (h.size > wire::kMaxBody || h.descriptors != 0 ||
        h.type != (std::uint16_t(type) | wire::kReplyBit))
        return std::nullopt;
    std::vector<std::uint8_t> body(h.size);
    // The caller's time-out covers the wait for the header, while the verb is at work; the body
    // gets the ordinary one. An empty body succeeds without reading.
    if (!read_exactly(fd, body.data(), body.size(), kReplyTimeoutMs))
        return std::nullopt;
    return body;
}

// Waits until the device closes the connection, as it does when it has stopped.
bool wait_for_end(int fd) {
    // Whatever still arrives is read and dropped, since only the end of the connection matters.
    std::uint8_t byte;
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        int r = ::poll(&pfd, 1, kStopTimeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        ssize_t n = ::recv(fd, &byte, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // An error such as a reset counts as the end too; only a time-out or a failed poll reports
        // that the device did not stop.
        if (n <= 0)
            return true;
    }
}

int fail(const std::string& message) {
    std::fprintf(stderr, "devicectl: %s\n", message.c_str());
    return 1;
}

// Exit code 2 marks a wrong command line, while fail() returns 1 for a command that could not be
// carried out.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "devicectl: %s\n", message.c_str());
    return 2;
}

// Carries one verb with its arguments to the device; the verb's exit code.
int run_verb(const std::string& root_option, std::vector<std::string> args) {
    // The way to the device: find the root, read the socket name kept for it, connect, check who
    // answers, exchange greetings, then send the verb and print its reply. Each call makes a
    // connection of its own.
    const std::string given = device::given_root(root_option);
    std::optional<std::string> root = device::canonical_root(given, false);
    // Help needs no device: without one the verbs of this build's device are listed.
    auto no_device = [&args](const std::string& where) {
        // A missing root, a missing name and a failed connection all end here, and only "help"
        // succeeds then.
        if (args[0] != "help")
            return fail("no device runs for " + where);
        device::add_device_verbs();
        std::fputs(("no device runs for " + where + "; " + device::verbs_help()).c_str(), stdout);
        return 0;
    };
    if (!root)
        return no_device(given);

    const std::optional<std::string> name = wire::read_socket_name(*root, ::geteuid());
    if (!name)
        return no_device(*root);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    socklen_t length = wire::socket_address(*name, address);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0)
        return no_device(*root);
    ucred peer{};
    socklen_t peer_size = sizeof peer;
    // The kernel tells which user holds the other end. This comes before the first byte is sent,
    // so the arguments never reach another user's process.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 ||
        peer.uid != ::geteuid())
        return fail("the name the device of " + *root + " answered at is held by user " +
                    std::to_string(peer.uid) + ": no device of yours runs there");

    wire::Writer hello(wire::Type::hello, 1);
    hello.u32(wire::kMagic)
        .u32(wire::kVersion)
        .u8(std::uint8_t(wire::Role::control))
        .text8("devicectl");
    std::optional<std::vector<std::uint8_t>> greeting;
    // A device that takes no more connections answers before the greeting and closes.
    send_all(fd, hello.finish());
    // The result of sending is ignored because a busy device may have closed already while its
    // answer still waits to be read.
    if (!(greeting = read_reply(fd, wire::Type::hello)))
        return fail("the device of " + *root + " did not answer");
    wire::Reader g(*greeting);
    std::uint32_t version = g.u32();
    auto status = static_cast<wire::HelloStatus>(g.u32());
    // Tested ahead of the general check, which would otherwise report a full device as a protocol
    // mismatch.
    if (g.ok() && status == wire::HelloStatus::busy)
        return fail("the device of " + *root +
                    " serves as many connections as it takes; try again later");
    if (!g.ok() || status != wire::HelloStatus::accepted)
        return fail("the device speaks protocol " + std::to_string(version) + ", devicectl " +
                    std::to_string(wire::kVersion));

    // The device writes the screenshot; a relative name means this directory, not the device's.
    if (args[0] == "screenshot" && args.size() == 2 && !args[1].empty() && args[1][0] != '/') {
        // With a null buffer getcwd allocates the string itself, hence the free() below.
        char* here = ::getcwd(nullptr, 0);
        if (!here)
            return fail("cannot tell the current directory");
        // In /tmp, "shot.png" becomes "/tmp/shot.png". This happens before the length check, so
        // the limit applies to the path really sent.
        args[1] = std::string(here) + "/" + args[1];
        std::free(here);
    }
    // The device would only drop a command it cannot take; say what is wrong with it here.
    if (args.size() > wire::kMaxControlArguments)
        return usage_error(std::to_string(args.size()) +
                           " arguments are too many: the device takes " +
                           std::to_string(wire::kMaxControlArguments) + " at most");
    // The numbering in the message counts the verb as argument 1.
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i].size() > wire::kMaxControlArgument)
            return usage_error("argument " + std::to_string(i + 1) + " is " +
                               std::to_string(args[i].size()) + " bytes long: the device takes " +
                               std::to_string(wire::kMaxControlArgument) + " bytes at most");
    wire::Writer command(wire::Type::control, 2);
    // The count goes first, then each argument as text, with the verb leading.
    command.u32(std::uint32_t(args.size()));
    for (const std::string& a : args)
        command.text8(a);
    std::optional<std::vector<std::uint8_t>> reply;
    // "sync" gets its ten minutes plus 20 seconds, so the device's own limit can run out and be
    // reported before devicectl gives up.
    const int timeout = args[0] == "sync" ? kSyncReplyTimeoutMs : kReplyTimeoutMs;
    if (!send_all(fd, command.finish()) || !(reply = read_reply(fd, wire::Type::control, timeout)))
        return fail("the device did not answer \"" + args[0] + "\"");
    wire::Reader r(*reply);
    int code = int(r.u32());
    std::string output = r.text8(wire::kMaxBody);
    // Checked before anything is printed, so a malformed answer leaves no partial output.
    if (!r.done())
        return fail("the device's answer was malformed");
    // Written by length, so a zero byte in the output does not cut it short. The text of a failed
    // verb goes to standard error, which keeps standard output for results.
    std::fwrite(output.data(), 1, output.size(), code == 0 ? stdout : stderr);
    // The reply to "stop" comes before the device has ended. Waiting for the connection to close
    // lets the next command rely on it being gone.
    if (code == 0 && args[0] == "stop" && !wait_for_end(fd))
        return fail("the device did not stop");
    ::close(fd);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string root_option;
    // "--root" counts only as the first argument and with a value after it; anywhere else it is
    // passed on like any other word.
    if (args.size() >= 2 && args[0] == "--root") {
        root_option = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    // Steps joined by "--then" run in order, each once the one before has succeeded.
    std::vector<std::vector<std::string>> steps(1);
    // "sync --then stop" becomes the steps {sync} and {stop}. A leading, trailing or doubled
    // "--then" leaves an empty step.
    for (std::string& a : args) {
        if (a == "--then")
            steps.emplace_back();
        else
            steps.back().push_back(std::move(a));
    }
    // All steps are checked before the first runs, so a misplaced "--then" has no half-done
    // effect.
    for (const std::vector<std::string>& step : steps)
        if (step.empty())
            return usage_error("\"--then\" needs a verb on either side");
    // The first code other than 0 becomes devicectl's own exit code, and the later steps are not
    // run.
    for (const std::vector<std::string>& step : steps)
        if (const int code = run_verb(root_option, step); code != 0)
            return code;
    return 0;
}
