#pragma once
// The device's server: it answers on the root's abstract socket, greets each program of the same
// user, and serves its requests from one event loop. Programs that go away, by any means, take
// their handles and waits with them and abandon the mutexes they held.
#include "device/server/device_log.h"
#include "device/server/named_object_table.h"
#include "device/server/settings_file.h"

#include "platform/src/device_client/wire.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace device {

struct ServerConfig {
    std::string root; // canonical
    bool stay = false;
    Settings settings;
    // An auto-started device leaves after this long without a connection.
    std::chrono::seconds idle_limit{600};
    // Connections served at once (programs and devicectl); more are answered "busy".
    std::size_t max_connections = 512;
    // A connection that has not greeted the device this long after it came, or sends nothing
    // more for this long in the middle of a frame, is closed. A program idle between frames may
    // stay silent as long as it likes.
    std::chrono::milliseconds frame_timeout{10000};
};

struct PeerInfo {
    PeerId id;
    pid_t pid;
    std::string program;
    platform::wire::Role role;
    std::size_t handles;
    std::size_t waits;
    Clock::time_point since;
};

enum class BindResult { bound, taken, failed };

// A request that another service of the device answers (sound, windows, ...): it reads the
// request and writes the reply's fields, with a descriptor to pass along (or -1). False for a
// malformed request, which ends the program's connection.
using RequestHandler = bool (*)(const std::string& program, platform::wire::Reader& request,
                                platform::wire::Writer& reply, int& fd);

// A request of a service that must know which program asks, may answer later or never, and
// sends frames of its own accord (windows): it sends what it answers with Server::send_to.
// False for a malformed request, which ends the program's connection.
using PeerFrameHandler = std::function<bool(PeerId peer, const platform::wire::Header& header,
                                            platform::wire::Reader& request)>;

// Work the loop runs at every turn (the screen's window, time-outs of services): it returns when
// it wants its next turn at the latest, or nothing when only events matter.
using Ticker = std::function<std::optional<Clock::time_point>(Clock::time_point now)>;

class Server {
public:
    Server(ServerConfig config, DeviceLog& log);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Taking the root's lock elects this device, which then answers at a name of its own drawing;
    // `taken` when another device already answers.
    BindResult bind(std::string& error);
    // Serves until stopped, a signal, the idle limit, or the root's removal. The exit code.
    int run();

    // For the control verbs.
    const ServerConfig& config() const { return config_; }
    // Settings changed while the device runs (the screen's rotation); the caller saves them.
    void update_settings(const Settings& settings) { config_.settings = settings; }
    Clock::time_point started() const { return started_; }
    std::vector<PeerInfo> peers() const;
    const NamedObjectTable& objects() const { return objects_; }
    void request_stop(const std::string& why);
    bool stopping() const { return stopping_; }

    // Serves requests of `type`, which no request of the named objects uses.
    void add_request_handler(std::uint16_t type, RequestHandler handler);
    void add_peer_frame_handler(std::uint16_t type, PeerFrameHandler handler);
    // Runs once for each program whose connection ended, at the end of the loop's turn (never
    // inside a send), so a hook's service may send to other programs from it.
    void add_peer_gone_hook(std::function<void(PeerId)> hook);
    // Before the server runs.
    void add_ticker(Ticker ticker);
    // Wakes the loop whenever `fd` can be read and calls `ready` in that turn, before the
    // tickers run; until unwatch. The caller keeps the descriptor.
    void watch(int fd, std::function<void()> ready);
    void unwatch(int fd);
    // The process of a connected program; 0 when it is gone.
    pid_t peer_pid(PeerId peer) const;
    // The handheld path a connected program of this process gave when it greeted the device.
    std::optional<std::u16string> program_path(pid_t pid) const;
    // The program whose request a handler is serving; 0 outside a request.
    PeerId current_peer() const { return current_peer_; }
    // Sends a frame of the device's own accord (id 0, no reply bit) to a program. False when the
    // program is gone (or goes because it does not read what it is sent).
    bool send_to(PeerId peer, const std::vector<std::uint8_t>& frame);
    // Runs `work` on the loop at its next turn (never once the device stops). Any thread may
    // post; this is how work done away from the loop reports back.
    void post(std::function<void()> work);

    // Frames fed in process, as the fuzz target of the dispatcher does: a connection made
    // elsewhere (one end of a socket pair) is taken as accept would take it, bytes are handled
    // as if read from it, and it ends as if its program left (the loop's end-of-turn work runs).
    PeerId adopt_connection(int fd, pid_t pid);
    void take_bytes(PeerId peer, const std::uint8_t* bytes, std::size_t size);
    void end_connection(PeerId peer);

private:
    struct Outgoing {
        std::vector<std::uint8_t> bytes;
        int fd = -1; // passed with the frame's first byte, then closed here
        std::size_t sent = 0;
    };
    struct Peer {
        PeerId id = 0;
        int fd = -1;
        pid_t pid = 0;
        bool greeted = false;
        platform::wire::Role role = platform::wire::Role::program;
        std::string program;
        std::u16string path; // the handheld program, when it said
        std::vector<std::uint8_t> input;
        std::deque<Outgoing> output;
        std::size_t output_bytes = 0;
        bool closing = false; // stop reading; close once the output is sent
        bool gone = false;
        Clock::time_point since;
        // Since when the device waits for the greeting, or for more of a frame under way.
        Clock::time_point owing_since;
    };

    void accept_peers();
    std::size_t connection_count() const;
    void refuse_busy(int fd, pid_t pid);
    static bool owes_bytes(const Peer& peer);
    // Whether the device takes more of what a connection sends now.
    bool may_read(const Peer& peer) const;
    void drop_stalled(Clock::time_point now);
    void read_from(Peer& peer);
    // Handles the whole frames at the start of the peer's input; the bytes they took.
    std::size_t handle_frames(Peer& peer);
    void handle_frame(Peer& peer, const platform::wire::Header& header, const std::uint8_t* body);
    void handle_hello(Peer& peer, std::uint32_t id, platform::wire::Reader& r);
    void handle_control(Peer& peer, std::uint32_t id, platform::wire::Reader& r);
    void send(Peer& peer, const std::vector<std::uint8_t>& bytes, int fd = -1);
    void flush(Peer& peer);
    void drop(Peer& peer, const std::string& why);
    void deliver_finished();
    void remove_gone_peers();
    int poll_timeout(Clock::time_point now) const;
    void run_tickers(Clock::time_point now);
    void run_posted();

    ServerConfig config_;
    DeviceLog& log_;
    NamedObjectTable objects_;
    int lock_fd_ = -1;
    int listen_fd_ = -1;
    int signal_fd_ = -1;
    int posted_fd_ = -1; // an eventfd that wakes the loop for posted work
    std::mutex posted_lock_;
    std::vector<std::function<void()>> posted_;
    std::map<PeerId, std::unique_ptr<Peer>> peers_;
    std::map<std::uint16_t, RequestHandler> handlers_;
    std::map<std::uint16_t, PeerFrameHandler> peer_handlers_;
    std::vector<std::function<void(PeerId)>> gone_hooks_;
    struct TickerEntry {
        Ticker ticker;
        std::optional<Clock::time_point> next;
    };
    std::vector<TickerEntry> tickers_;
    std::map<int, std::function<void()>> watched_;
    PeerId current_peer_ = 0;
    PeerId next_peer_ = 1;
    Clock::time_point started_;
    Clock::time_point idle_since_;
    Clock::time_point next_root_check_;
    Clock::time_point accept_paused_until_{};
    // Room held by all connections for frames under way, and whether it reached the bound.
    std::size_t held_input_ = 0;
    bool input_full_ = false;
    bool poll_failing_ = false;       // said once until a poll succeeds again
    bool out_of_descriptors_ = false; // said once until a connection is taken again
    bool at_capacity_ = false;        // likewise for connections refused as too many
    bool stopping_ = false;
    int exit_code_ = 0;
};

} // namespace device
