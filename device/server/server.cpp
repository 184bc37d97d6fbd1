/*
 * Runs the device's one loop: it takes local connections from programs and the control tool, cuts
 * their bytes into frames and answers them. bind claims the root with a file lock and publishes
 * the socket's name; run then polls until request_stop. Bytes pass from read_from through
 * handle_frames to handle_frame, which serves the shared objects itself and gives other types to
 * registered handlers, while replies queue in send and leave through flush. drop only marks a peer
 * as gone and remove_gone_peers erases it later, so references held further up the calls stay
 * valid. Other threads hand in work through post.
 */
#include "device/server/server.h"

#include "device/server/control_verbs.h"
#include "device/server/root_folder.h"

#include "platform/src/device_client/socket_address.h"

#include "platform/errors.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace device {

namespace wire = platform::wire;

namespace {

// A program that does not read what it is sent is let go before it costs the device its memory.
constexpr std::size_t kMaxPendingOutput = 16u << 20;
// Names longer than the handheld allows are answered with an error, not read without bound.
constexpr std::uint32_t kMaxNameOnWire = 32767;
constexpr auto kRootCheckInterval = std::chrono::seconds(5);
// The root's check is made at a turn the loop takes anyway when one comes this soon after it is
// due, so it costs no wake-up of its own while programs keep the device busy.
constexpr auto kRootCheckLatest = std::chrono::seconds(1);
// How long new connections wait when the device has no descriptors left to take them.
constexpr auto kAcceptPause = std::chrono::milliseconds(250);
// How long the loop rests after a failed poll before it polls again.
constexpr auto kPollRetryPause = std::chrono::milliseconds(10);
// Room kept for the next frame of a program; more is given back once a large frame is done.
constexpr std::size_t kKeptInputRoom = 64 * 1024;
// The room all connections together may hold for frames under way: beyond it, connections with
// no frame under way are not read until frames end or their senders are let go at the deadline.
constexpr std::size_t kMaxHeldInput = 32 * std::size_t(wire::kMaxBody);

std::vector<std::uint8_t> reply_frame(wire::Writer& w) {
    return w.finish();
}

// A reply carries its request's type with one bit added, and the request's id beside it, so the
// program can match the two.
std::uint16_t reply_type(std::uint16_t type) {
    return type | wire::kReplyBit;
}

std::string describe(pid_t pid, const std::string& program) {
    return "process " + std::to_string(pid) + " (" + program + ")";
}

} // namespace

Server::Server(ServerConfig config, DeviceLog& log) : config_(std::move(config)), log_(log) {
    // Made here so that work can be posted before run begins. It does not block, so neither the
    // loop's read nor another thread's write can get stuck on it.
    posted_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Server::~Server() {
    // A peer marked gone has had its socket closed already; closing the number again could hit a
    // descriptor opened since. Queued descriptors that were never sent are still the server's to
    // close.
    for (auto& [id, peer] : peers_) {
        for (auto& o : peer->output)
            if (o.fd >= 0)
                ::close(o.fd);
        if (!peer->gone)
            ::close(peer->fd);
    }
    if (listen_fd_ >= 0)
        ::close(listen_fd_);
    if (signal_fd_ >= 0)
        ::close(signal_fd_);
    if (posted_fd_ >= 0)
        ::close(posted_fd_);
    // Closed last, so the root stays claimed until everything else has been let go.
    if (lock_fd_ >= 0)
        ::close(lock_fd_);
}

// Gives taken, with error left as it was, when another process holds the root's lock, and failed
// with a text for everything else. Descriptors opened before a failure stay in the members for the
// destructor to close.
BindResult Server::bind(std::string& error) {
    // The device that holds the root's lock is the one device of the root: the lock goes with its
    // process however that ends.
    const std::string folder = private_folder(config_.root);
    // The lock file stays in place when the device ends. Were it removed, a second device could
    // lock a new file of the same name while the first still held the old one.
    lock_fd_ =
        ::open((folder + "/device.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd_ < 0) {
        error = "cannot open " + folder + "/device.lock: " + std::strerror(errno);
        return BindResult::failed;
    }
    while (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return BindResult::taken;
        error = "cannot lock " + folder + "/device.lock: " + std::strerror(errno);
        return BindResult::failed;
    }
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd_ < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return BindResult::failed;
    }
    // A name drawn afresh each time, so nobody can take it before this device does.
    std::string name;
    // A candidate already in use costs one of eight tries and any other error ends the attempt.
    // name is set only once the bind has succeeded, which also ends the loop.
    for (int tries = 0; name.empty() && tries < 8; ++tries) {
        std::string candidate = wire::random_socket_name(::geteuid());
        if (candidate.empty()) {
            error = "the system gives no random numbers for the device's name";
            return BindResult::failed;
        }
        sockaddr_un address;
        socklen_t length = wire::socket_address(candidate, address);
        if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) == 0)
            name = candidate;
        else if (errno != EADDRINUSE) {
            error = std::string("cannot bind the device's name: ") + std::strerror(errno);
            return BindResult::failed;
        }
    }
    if (name.empty()) {
        error = "every name drawn for the device was taken";
        return BindResult::failed;
    }
    if (::listen(listen_fd_, 64) != 0) {
        error = std::string("cannot listen: ") + std::strerror(errno);
        return BindResult::failed;
    }
    // Programs read the name from the private folder; it is written whole or not at all.
    const std::string file = wire::socket_name_file(config_.root);
    // Written under a name of its own and then renamed, so a reader finds either the old content
    // or the whole new name. The socket is listening by now, so the name works from the moment it
    // can be read.
    const std::string partial = file + "." + std::to_string(::getpid());
    ::unlink(partial.c_str());
    // O_EXCL insists on a new file, which is why a leftover of an earlier process with the same
    // number is removed first.
    const int fd =
        ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    const std::string text = name + "\n";
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        ::close(fd);
    if (!written || ::rename(partial.c_str(), file.c_str()) != 0) {
        error = "cannot write " + file + ": " + std::strerror(errno);
        ::unlink(partial.c_str());
        return BindResult::failed;
    }
    return BindResult::bound;
}

// Only sets the flag; run sees it once the present turn is over. It does not wake the poll, so it
// is meant for code that already runs on the loop. Just the first reason is logged.
void Server::request_stop(const std::string& why) {
    if (!stopping_)
        log_.line("stopping: " + why);
    stopping_ = true;
}

// One handler for each type; a later one replaces it. handle_frame looks in peer_handlers_ first,
// so a type registered in both tables never gets here.
void Server::add_request_handler(std::uint16_t type, RequestHandler handler) {
    handlers_[type] = handler;
}

// True means that the frame was queued, not that the program has read it. gone is tested again
// afterwards because send itself may drop the peer, for a broken connection or too much unread
// output.
bool Server::send_to(PeerId id, const std::vector<std::uint8_t>& frame) {
    auto it = peers_.find(id);
    if (it == peers_.end() || it->second->gone || !it->second->greeted)
        return false;
    send(*it->second, frame);
    return !it->second->gone;
}

void Server::post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> guard(posted_lock_);
        posted_.push_back(std::move(work));
    }
    // Written after the work is in the list, so the loop that this wakes finds it there.
    const std::uint64_t one = 1;
    ssize_t written = ::write(posted_fd_, &one, sizeof one);
    (void)written; // a full counter wakes the loop all the same
}

void Server::run_posted() {
    std::uint64_t count = 0;
    // The counter is cleared before the list is taken. Work posted in between then costs one
    // needless wake-up at worst; the other way round, its signal could be cleared while the work
    // stayed in the list.
    ssize_t got = ::read(posted_fd_, &count, sizeof count);
    (void)got;
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> guard(posted_lock_);
        work.swap(posted_);
    }
    // Run without the lock, so the work may itself call post; what it posts runs in a later turn.
    for (auto& w : work)
        w();
}

// These handlers get no reply to fill in; what they want to say they send with send_to. Returning
// false drops the peer.
void Server::add_peer_frame_handler(std::uint16_t type, PeerFrameHandler handler) {
    peer_handlers_[type] = std::move(handler);
}

void Server::add_peer_gone_hook(std::function<void(PeerId)> hook) {
    gone_hooks_.push_back(std::move(hook));
}

void Server::add_ticker(Ticker ticker) {
    tickers_.push_back(TickerEntry{std::move(ticker), std::nullopt});
}

// A second watch on the same descriptor replaces the first. The descriptor stays the caller's: the
// server does not close it.
void Server::watch(int fd, std::function<void()> ready) {
    watched_[fd] = std::move(ready);
}

void Server::unwatch(int fd) {
    watched_.erase(fd);
}

// All tickers run each turn, whether their time has come or not. The time they return only keeps
// the next poll from sleeping past it.
void Server::run_tickers(Clock::time_point now) {
    for (TickerEntry& t : tickers_)
        t.next = t.ticker(now);
}

// Gives 0 as soon as the peer is marked gone, even while its entry still waits to be erased.
pid_t Server::peer_pid(PeerId id) const {
    auto it = peers_.find(id);
    return it == peers_.end() || it->second->gone ? 0 : it->second->pid;
}

// One process may hold several connections; control connections and programs that gave no path are
// passed over.
std::optional<std::u16string> Server::program_path(pid_t pid) const {
    for (const auto& [id, p] : peers_)
        if (p->greeted && !p->gone && p->pid == pid && p->role == wire::Role::program &&
            !p->path.empty())
            return p->path;
    return std::nullopt;
}

std::vector<PeerInfo> Server::peers() const {
    std::vector<PeerInfo> list;
    for (const auto& [id, p] : peers_)
        if (p->greeted && !p->gone)
            list.push_back(PeerInfo{id, p->pid, p->program, p->role, objects_.handle_count(id),
                                    objects_.waiting_count(id), p->since});
    return list;
}

int Server::poll_timeout(Clock::time_point now) const {
    // The root's check enters with its latest moment. Due at 5 s, it wakes the loop by itself at 6
    // s, while a turn taken for another reason at 5.2 s makes the check then.
    Clock::time_point wake = next_root_check_ + kRootCheckLatest;
    if (auto deadline = objects_.next_deadline(); deadline && *deadline < wake)
        wake = *deadline;
    if (!config_.stay && peers_.empty() && idle_since_ + config_.idle_limit < wake)
        wake = idle_since_ + config_.idle_limit;
    if (accept_paused_until_ > now && accept_paused_until_ < wake)
        wake = accept_paused_until_;
    // Uses the same condition and limit as drop_stalled, so the loop is awake when a late frame or
    // greeting runs out of time.
    for (const auto& [id, p] : peers_)
        if (owes_bytes(*p) && p->owing_since + config_.frame_timeout < wake)
            wake = p->owing_since + config_.frame_timeout;
    for (const TickerEntry& t : tickers_)
        if (t.next && *t.next < wake)
            wake = *t.next;
    if (wake <= now)
        return 0;
    // Rounded up, so a wait is never answered before its time-out.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
    // With 0.3 ms left the count is 1; rounded down it would be 0, and the loop would spin until
    // the deadline. The cap keeps the value within int.
    return ms > 60000 ? 60000 : int(ms);
}

int Server::run() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    // Blocked first: a blocked signal waits to be read from signal_fd_, where otherwise its
    // default action would end the process without the clean-up after the loop.
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    signal_fd_ = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    // Writing to a connection whose other end is closed then fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    started_ = idle_since_ = Clock::now();
    next_root_check_ = started_ + kRootCheckInterval;
    log_.line("device started for " + config_.root + " (protocol " +
              std::to_string(wire::kVersion) + (config_.stay ? ", staying" : "") + ")");

    // Runs once before the first poll, so the tickers' wake-up times are already known to it.
    run_tickers(started_);
    while (!stopping_) {
        // Slots 0 to 2 are fixed, then come the peers and last the watched descriptors. order[i]
        // belongs to fds[i + 3], so another fixed slot would change that 3 as well.
        std::vector<pollfd> fds;
        std::vector<PeerId> order;
        // While descriptors ran out, new connections wait in the backlog for a while instead of
        // failing to be taken again and again.
        const bool taking = Clock::now() >= accept_paused_until_;
        fds.push_back({signal_fd_, POLLIN, 0});
        // With no events asked for, poll still reports a descriptor that is not open, which the
        // POLLNVAL test below needs. Hang-ups of peers that are not being read arrive the same
        // way.
        fds.push_back({listen_fd_, short(taking ? POLLIN : 0), 0});
        fds.push_back({posted_fd_, POLLIN, 0});
        // The state is kept so that the log gets one line when the room fills and not one in every
        // turn while it stays full.
        if ((held_input_ >= kMaxHeldInput) != input_full_) {
            input_full_ = !input_full_;
            if (input_full_)
                log_.line("frames under way fill the room the device keeps for them: new frames "
                          "wait");
        }
        for (auto& [id, p] : peers_) {
            short events = short((may_read(*p) ? POLLIN : 0) | (p->output.empty() ? 0 : POLLOUT));
            fds.push_back({p->fd, events, 0});
            order.push_back(id);
        }
        const std::size_t first_watched = fds.size();
        for (const auto& [fd, ready] : watched_)
            fds.push_back({fd, POLLIN, 0});
        int ready = ::poll(fds.data(), fds.size(), poll_timeout(Clock::now()));
        if (ready < 0 && errno != EINTR) {
            // Only the server socket gone ends the device; a passing failure (no memory for the
            // poll, say) costs a turn, and the programs keep their device.
            const int e = errno;
            if (::fcntl(listen_fd_, F_GETFD) < 0) {
                log_.line(std::string("poll failed and the device's socket is gone: ") +
                          std::strerror(e));
                exit_code_ = 1;
                break;
            }
            if (!poll_failing_)
                log_.line(std::string("poll failed: ") + std::strerror(e) + "; the device goes on");
            poll_failing_ = true;
            ::poll(nullptr, 0, int(kPollRetryPause.count()));
            continue;
        }
        // An interrupted poll comes through here too: no descriptor is looked at, but waits,
        // deadlines and tickers still get their turn.
        if (ready >= 0)
            poll_failing_ = false;
        if (ready > 0 && (fds[1].revents & POLLNVAL)) {
            log_.line("the device's socket is gone");
            exit_code_ = 1;
            break;
        }
        Clock::time_point now = Clock::now();
        if (ready > 0) {
            if (fds[0].revents & POLLIN) {
                signalfd_siginfo info{};
                if (::read(signal_fd_, &info, sizeof info) == ssize_t(sizeof info))
                    request_stop("signal " + std::to_string(info.ssi_signo));
            }
            // Peers taken here are not in order, so their first bytes are looked at in the next
            // turn.
            if (fds[1].revents & POLLIN)
                accept_peers();
            if (fds[2].revents & POLLIN)
                run_posted();
            // Programs that ended go first, with their windows and objects, so that a question
            // asked in the same turn never sees what a program that already ended left behind.
            for (bool ended : {true, false}) {
                for (std::size_t i = 0; i < order.size(); ++i) {
                    short revents = fds[i + 3].revents;
                    // Looked up by id because the first pass ends with remove_gone_peers, which
                    // may have erased the peer since the poll.
                    auto found = peers_.find(order[i]);
                    if (found == peers_.end() || ((revents & (POLLHUP | POLLERR)) != 0) != ended)
                        continue;
                    Peer& p = *found->second;
                    // A hang-up may come with requests still unread. read_from takes those first
                    // and then meets the end of the stream, which drops the peer.
                    if (!p.gone && (revents & (POLLIN | POLLHUP | POLLERR)) && may_read(p))
                        read_from(p);
                    // An end while the device reads no new frames: what it still had to say
                    // waits for room that would never come.
                    else if (!p.gone && (revents & (POLLHUP | POLLERR)) && !p.closing)
                        drop(p, "left");
                    // A closing peer is no longer read, so its end is noticed only here; the
                    // refusal still queued for it has nobody left to read it.
                    if (!p.gone && (revents & (POLLHUP | POLLERR)) && p.closing)
                        drop(p, "left");
                    if (!p.gone && (revents & POLLOUT))
                        flush(p);
                }
                // Done after each pass, so the gone hooks for ended programs have run before the
                // requests of the others are read.
                remove_gone_peers();
            }
            for (std::size_t i = first_watched; i < fds.size(); ++i) {
                // A watch may end (or another begin) in an earlier call of this turn.
                auto found = watched_.find(fds[i].fd);
                if (fds[i].revents && found != watched_.end()) {
                    // Copied because the call may unwatch its own descriptor, which would destroy
                    // the stored function while it runs.
                    std::function<void()> ready = found->second;
                    ready();
                }
            }
        }
        // Waits that ran out are answered before stalled peers are dropped. Either step can mark
        // peers as gone, so the removal follows both, and the tickers come last and see the
        // result.
        objects_.expire(now);
        deliver_finished();
        drop_stalled(now);
        remove_gone_peers();
        run_tickers(now);
        // Moves on while there is a connection, so the idle limit counts from the end of the last
        // one.
        if (!peers_.empty())
            idle_since_ = now;
        else if (!config_.stay && now - idle_since_ >= config_.idle_limit)
            request_stop("idle for " + std::to_string(config_.idle_limit.count()) + " s");
        if (now >= next_root_check_) {
            next_root_check_ = now + kRootCheckInterval;
            struct stat st;
            if (::stat(config_.root.c_str(), &st) != 0)
                request_stop("its device root is gone");
        }
    }

    // Unbind first: a device may start for this root as soon as a client sees this one go. The
    // name goes with it, while this device still holds the root's lock.
    ::unlink(wire::socket_name_file(config_.root).c_str());
    ::close(listen_fd_);
    // Keeps the destructor from closing the same number again.
    listen_fd_ = -1;
    // A last try for queued replies. flush does not block, so what a full socket will not take is
    // lost. It may also mark peers as gone, hence the fresh test in the loop after it.
    for (auto& [id, p] : peers_)
        if (!p->gone)
            flush(*p);
    for (auto& [id, p] : peers_)
        if (!p->gone) {
            // Set directly and not through drop, so the stop neither logs a line for each program
            // nor releases its objects one by one.
            p->gone = true;
            ::close(p->fd);
        }
    log_.line("device stopped");
    return exit_code_;
}

// Takes connections until the backlog is empty, so one wake-up serves all that are waiting.
void Server::accept_peers() {
    for (;;) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int e = errno;
            if (e == EINTR)
                continue;
            if (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM) {
                if (!out_of_descriptors_)
                    log_.line(std::string("cannot take new connections for now: ") +
                              std::strerror(e));
                out_of_descriptors_ = true;
                // run stops asking for new connections until this moment and poll_timeout wakes
                // the loop at it. Otherwise the waiting backlog would make each poll return at
                // once.
                accept_paused_until_ = Clock::now() + kAcceptPause;
            }
            return; // EAGAIN, or a peer that gave up before it was taken
        }
        out_of_descriptors_ = false;
        ucred peer{};
        socklen_t size = sizeof peer;
        // The kernel recorded these credentials when the connection was made; they are not
        // something the peer states itself. Only processes of the device's own user are taken.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
            peer.uid != ::geteuid()) {
            log_.line("refused a connection of user " + std::to_string(peer.uid));
            ::close(fd);
            continue;
        }
        if (connection_count() >= config_.max_connections) {
            refuse_busy(fd, peer.pid);
            continue;
        }
        at_capacity_ = false;
        auto p = std::make_unique<Peer>();
        p->id = next_peer_++;
        p->fd = fd;
        p->pid = peer.pid;
        // A new peer owes its greeting from this moment, so the frame time-out applies to it
        // before it has sent a byte.
        p->since = p->owing_since = Clock::now();
        peers_.emplace(p->id, std::move(p));
    }
}

// Leaves out peers marked gone but not yet erased, so their places can be given away at once.
std::size_t Server::connection_count() const {
    std::size_t n = 0;
    for (const auto& [id, p] : peers_)
        n += !p->gone;
    return n;
}

void Server::refuse_busy(int fd, pid_t pid) {
    if (!at_capacity_)
        log_.line("refused process " + std::to_string(pid) + ": " +
                  std::to_string(config_.max_connections) +
                  " connections are the most this device takes");
    at_capacity_ = true;
    // The answer to the greeting still to come, so the program can say why.
    wire::Writer w(reply_type(std::uint16_t(wire::Type::hello)), 0);
    w.u32(wire::kVersion).u32(std::uint32_t(wire::HelloStatus::busy));
    w.u32(std::uint32_t(::getpid())).text8(config_.root);
    const std::vector<std::uint8_t>& bytes = w.finish();
    // One attempt that does not wait, then the connection is closed: a refused program costs no
    // Peer entry. The reply has id 0 because its greeting has not been read.
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    (void)sent;
    ::close(fd);
}

// A peer with a frame under way is read even when the room is full. Only its remaining bytes can
// complete the frame and free the room, so stopping all reads would leave the device stuck.
bool Server::may_read(const Peer& peer) const {
    return !peer.closing && (!peer.input.empty() || held_input_ < kMaxHeldInput);
}

// Before the greeting a peer always owes bytes, afterwards only while part of a frame is in its
// buffer. A program that is silent between frames may stay so for as long as it likes.
bool Server::owes_bytes(const Peer& peer) {
    return !peer.gone && (!peer.greeted || !peer.input.empty());
}

// drop only marks entries, here and for any other peer it reaches, so the loop over the map stays
// valid.
void Server::drop_stalled(Clock::time_point now) {
    for (auto& [id, p] : peers_)
        if (owes_bytes(*p) && now - p->owing_since >= config_.frame_timeout)
            drop(*p, p->greeted ? "stopped in the middle of a frame" : "did not greet the device");
}

void Server::read_from(Peer& peer) {
    // The room the connection holds is counted for the whole device, whichever way this ends.
    struct Held {
        // Counts the buffer's capacity and not its size, since that is the memory in use. A buffer
        // that grows from 4096 to 65536 bytes in this call adds 61440 to the total on return.
        std::size_t& total;
        const std::vector<std::uint8_t>& input;
        std::size_t before = input.capacity();
        ~Held() { total = total - before + input.capacity(); }
    } held{held_input_, peer.input};
    // Reads what is there, up to a bound, so an end that follows a program's last request is seen
    // in the same turn as that request.
    for (int turn = 0; turn < 16 && !peer.gone && !peer.closing; ++turn) {
        // The total is not updated until this call returns, so the room held at present is worked
        // out with the same sum as in the destructor above.
        if (peer.input.empty() &&
            held_input_ - held.before + peer.input.capacity() >= kMaxHeldInput)
            return;
        std::uint8_t chunk[65536];
        // Within a frame under way only its rest is read, so a connection never holds more than
        // the largest frame.
        std::size_t want = sizeof chunk;
        // With the header and 10 of 100 body bytes in the buffer, 90 are asked for. The size can
        // be relied on: handle_frames has dropped a peer whose header gave more than the largest
        // body.
        if (peer.input.size() >= wire::kHeaderSize)
            want = std::min(want, wire::kHeaderSize + wire::read_header(peer.input.data()).size -
                                      peer.input.size());
        if (want == 0)
            return;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
        iovec io{chunk, want};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(peer.fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        // Programs have no descriptors to give the device.
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); n >= 0 && c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                // CMSG_LEN(0) is the control header alone, so the rest is descriptors: 8 bytes
                // hold two ints. They are already open in this process and would add up if they
                // were not closed.
                std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < count; ++i) {
                    int fd;
                    std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                    ::close(fd);
                }
            }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return;
            return drop(peer, std::string("connection failed: ") + std::strerror(errno));
        }
        if (n == 0)
            return drop(peer, "left");
        // Noted before the new bytes go in. More bytes for an unfinished frame leave its clock
        // running, while a new frame, alone or behind a finished one, starts the clock afresh.
        const bool under_way = !peer.input.empty();
        peer.input.insert(peer.input.end(), chunk, chunk + n);
        const std::size_t used = handle_frames(peer);
        // drop has emptied the buffer by then, so erasing the used bytes would reach past its end.
        if (peer.gone)
            return;
        peer.input.erase(peer.input.begin(), peer.input.begin() + std::ptrdiff_t(used));
        // A frame must arrive whole within the time allowed, counted from its first bytes, so a
        // connection that trickles a byte now and then is let go as one that stopped.
        if (peer.greeted && !peer.input.empty() && (used > 0 || !under_way))
            peer.owing_since = Clock::now();
        // The buffer holds one unfinished frame at most, in room of its size; a large frame's
        // room is given back once it is done.
        if (peer.input.empty() && peer.input.capacity() > kKeptInputRoom)
            std::vector<std::uint8_t>().swap(peer.input);
        else if (peer.input.size() >= wire::kHeaderSize)
            peer.input.reserve(wire::kHeaderSize + wire::read_header(peer.input.data()).size);
    }
}

// Returns how many bytes were handled and leaves erasing them to the caller, as the bodies are
// read in place. With two whole frames and half of a third in the buffer, the result is the length
// of the first two.
std::size_t Server::handle_frames(Peer& peer) {
    std::size_t used = 0;
    while (!peer.gone && !peer.closing && peer.input.size() - used >= wire::kHeaderSize) {
        wire::Header h = wire::read_header(peer.input.data() + used);
        // Judged from the header alone, so an oversized frame is refused before its body is
        // collected. Programs send no descriptors, so a header that announces some is malformed
        // too.
        if (h.size > wire::kMaxBody || h.descriptors != 0) {
            drop(peer, "sent a malformed frame");
            return used;
        }
        if (peer.input.size() - used < wire::kHeaderSize + h.size)
            break;
        handle_frame(peer, h, peer.input.data() + used + wire::kHeaderSize);
        used += wire::kHeaderSize + h.size;
        // A frame may settle waits of other programs, for instance by releasing a mutex. They are
        // answered before the next frame is handled and can change the objects again.
        deliver_finished();
    }
    return used;
}

// Makes a peer of a connection that is already open, without the user and capacity checks of
// accept_peers. The server closes fd from now on, and the caller answers for pid.
PeerId Server::adopt_connection(int fd, pid_t pid) {
    auto p = std::make_unique<Peer>();
    const PeerId id = p->id = next_peer_++;
    p->fd = fd;
    p->pid = pid;
    p->since = p->owing_since = Clock::now();
    peers_.emplace(id, std::move(p));
    return id;
}

void Server::take_bytes(PeerId id, const std::uint8_t* bytes, std::size_t size) {
    auto it = peers_.find(id);
    if (it == peers_.end() || it->second->gone)
        return;
    Peer& peer = *it->second;
    const std::size_t before = peer.input.capacity();
    peer.input.insert(peer.input.end(), bytes, bytes + size);
    const std::size_t used = handle_frames(peer);
    if (!peer.gone)
        peer.input.erase(peer.input.begin(), peer.input.begin() + std::ptrdiff_t(used));
    // Settled before remove_gone_peers, which subtracts the capacity of a peer dropped meanwhile.
    // peer must not be used after that call, as it may have been erased.
    held_input_ = held_input_ - before + peer.input.capacity();
    remove_gone_peers();
}

// Does what the rest of a loop turn would do after an end: hooks, expired and finished waits, then
// tickers. The second removal is for peers dropped while the waits were being answered.
void Server::end_connection(PeerId id) {
    if (auto it = peers_.find(id); it != peers_.end())
        drop(*it->second, "left");
    remove_gone_peers();
    const Clock::time_point now = Clock::now();
    objects_.expire(now);
    deliver_finished();
    remove_gone_peers();
    run_tickers(now);
}

// Types are tried in a fixed order: the greeting, the built-in requests, the peer frame handlers
// and then the request handlers. A type that none of them knows costs the peer its connection.
void Server::handle_frame(Peer& peer, const wire::Header& header, const std::uint8_t* body) {
    wire::Reader r(body, header.size);
    const std::uint32_t id = header.id;
    if (!peer.greeted) {
        if (header.type != std::uint16_t(wire::Type::hello))
            return drop(peer, "spoke before greeting");
        return handle_hello(peer, id, r);
    }
    auto malformed = [&] { drop(peer, "sent a malformed request"); };
    // The writer is returned unfinished, so create_mapping can append the size and protection to
    // the fields all create and open replies share.
    auto created_reply = [&](const CreateResult& c) {
        wire::Writer w(reply_type(header.type), id);
        w.u32(c.error).u32(c.handle).u8(c.existed ? 1 : 0);
        return w;
    };
    switch (static_cast<wire::Type>(header.type)) {
    case wire::Type::create_mutex: {
        std::uint32_t thread = r.u32();
        bool owner = r.u8() != 0;
        std::u16string name = r.text16(kMaxNameOnWire);
        // Asked once after the last field, and before the objects are touched, so a request that
        // is too short or too long changes nothing.
        if (!r.done())
            return malformed();
        wire::Writer w = created_reply(objects_.create_mutex(peer.id, thread, owner, name));
        return send(peer, reply_frame(w));
    }
    case wire::Type::create_event: {
        bool manual = r.u8() != 0;
        bool state = r.u8() != 0;
        std::u16string name = r.text16(kMaxNameOnWire);
        if (!r.done())
            return malformed();
        wire::Writer w = created_reply(objects_.create_event(peer.id, manual, state, name));
        return send(peer, reply_frame(w));
    }
    case wire::Type::open_event: {
        std::u16string name = r.text16(kMaxNameOnWire);
        if (!r.done())
            return malformed();
        wire::Writer w = created_reply(objects_.open_event(peer.id, name));
        return send(peer, reply_frame(w));
    }
    case wire::Type::open_mutex: {
        std::u16string name = r.text16(kMaxNameOnWire);
        if (!r.done())
            return malformed();
        wire::Writer w = created_reply(objects_.open_mutex(peer.id, name));
        return send(peer, reply_frame(w));
    }
    case wire::Type::create_mapping: {
        std::uint32_t protection = r.u32();
        std::uint64_t size = r.u64();
        std::u16string name = r.text16(kMaxNameOnWire);
        if (!r.done())
            return malformed();
        CreateResult c = objects_.create_mapping(peer.id, protection, size, name);
        wire::Writer w = created_reply(c);
        if (c.error != 0)
            return send(peer, reply_frame(w));
        // A duplicate is sent because flush closes the descriptor it has passed on, while the
        // object has to keep its own.
        int fd = ::fcntl(c.object->fd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            // The program is told of a failure and will never learn this handle, so it is taken
            // back here.
            objects_.close_handle(peer.id, c.handle);
            wire::Writer refused(reply_type(header.type), id);
            refused.u32(ERROR_NOT_ENOUGH_MEMORY).u32(0).u8(0);
            return send(peer, reply_frame(refused));
        }
        w.u64(c.object->size).u32(c.object->protection);
        return send(peer, w.finish(1), fd);
    }
    case wire::Type::release_mutex:
    case wire::Type::event_modify: {
        std::uint32_t handle = r.u32();
        std::uint32_t value = r.u32();
        if (!r.done())
            return malformed();
        std::uint32_t error = header.type == std::uint16_t(wire::Type::release_mutex)
                                  ? objects_.release_mutex(peer.id, handle, value)
                                  : objects_.modify_event(peer.id, handle, value);
        wire::Writer w(reply_type(header.type), id);
        w.u32(error);
        return send(peer, reply_frame(w));
    }
    case wire::Type::wait: {
        std::uint32_t thread = r.u32();
        bool all = r.u8() != 0;
        std::uint32_t milliseconds = r.u32();
        std::uint32_t count = r.u32();
        // The count is bounded before the vector is sized by it.
        if (!r.ok() || count > wire::kMaxWaitHandles)
            return malformed();
        std::vector<std::uint32_t> handles(count);
        for (auto& h : handles)
            h = r.u32();
        if (!r.done())
            return malformed();
        // A wait that can be settled now is answered now. Otherwise nothing is sent and
        // deliver_finished replies later under the same id, while the program's other requests go
        // on being served.
        if (auto finished =
                objects_.wait(peer.id, id, thread, all, milliseconds, handles, Clock::now())) {
            wire::Writer w(reply_type(header.type), id);
            w.u32(finished->result).u32(finished->error).u32(finished->mutexes_taken);
            return send(peer, reply_frame(w));
        }
        return;
    }
    case wire::Type::close_handle: {
        std::uint32_t handle = r.u32();
        if (!r.done())
            return malformed();
        // Neither this nor thread_ended sends a reply, so a program must not wait for one.
        return objects_.close_handle(peer.id, handle);
    }
    case wire::Type::thread_ended: {
        std::uint32_t thread = r.u32();
        if (!r.done())
            return malformed();
        return objects_.thread_ended(peer.id, thread);
    }
    case wire::Type::control:
        return handle_control(peer, id, r);
    // A second greeting is no built-in request: it goes on to the handler tables and, with no
    // handler for it there, drops the peer as unknown.
    case wire::Type::hello:
        break;
    }
    if (auto handler = peer_handlers_.find(header.type); handler != peer_handlers_.end()) {
        if (!handler->second(peer.id, header, r))
            malformed();
        return;
    }
    if (auto handler = handlers_.find(header.type); handler != handlers_.end()) {
        wire::Writer w(reply_type(header.type), id);
        int fd = -1;
        // The handler is given only the program's name, so the connection that asks is noted for
        // the length of the call and cleared right after it.
        current_peer_ = peer.id;
        const bool served = handler->second(peer.program, r, w, fd);
        current_peer_ = 0;
        // The handler may have set a descriptor before it failed; with no reply to carry it, it is
        // closed here.
        if (!served) {
            if (fd >= 0)
                ::close(fd);
            return malformed();
        }
        return send(peer, w.finish(fd >= 0 ? 1 : 0), fd);
    }
    drop(peer, "sent an unknown request " + std::to_string(header.type));
}

void Server::handle_hello(Peer& peer, std::uint32_t id, wire::Reader& r) {
    std::uint32_t magic = r.u32();
    std::uint32_t version = r.u32();
    auto role = static_cast<wire::Role>(r.u8());
    std::string program = r.text8(256);
    // A program says which handheld program it is; older greetings end before.
    std::u16string path;
    if (r.ok() && !r.done())
        path = r.text16(1024);
    if (!r.done() || magic != wire::kMagic ||
        (role != wire::Role::program && role != wire::Role::control))
        return drop(peer, "is not a device program");
    wire::Writer w(reply_type(std::uint16_t(wire::Type::hello)), id);
    if (version != wire::kVersion) {
        w.u32(wire::kVersion).u32(std::uint32_t(wire::HelloStatus::wrong_version));
        w.u32(std::uint32_t(::getpid())).text8(config_.root);
        log_.line(describe(peer.pid, program) + " speaks protocol " + std::to_string(version) +
                  ", not " + std::to_string(wire::kVersion) + ": refused");
        // Set before send: that call flushes, and flush drops a closing peer as soon as its output
        // is empty. Set afterwards, a refusal that left at once would not end the connection.
        peer.closing = true;
        return send(peer, reply_frame(w));
    }
    peer.greeted = true;
    peer.role = role;
    peer.program = program;
    peer.path = path;
    if (role == wire::Role::program)
        log_.line(describe(peer.pid, program) + " connected");
    w.u32(wire::kVersion).u32(std::uint32_t(wire::HelloStatus::accepted));
    w.u32(std::uint32_t(::getpid())).text8(config_.root);
    send(peer, reply_frame(w));
}

void Server::handle_control(Peer& peer, std::uint32_t id, wire::Reader& r) {
    std::uint32_t count = r.u32();
    if (!r.ok() || count > wire::kMaxControlArguments)
        return drop(peer, "sent a malformed command");
    std::vector<std::string> args;
    for (std::uint32_t i = 0; i < count; ++i)
        args.push_back(r.text8(wire::kMaxControlArgument));
    if (!r.done())
        return drop(peer, "sent a malformed command");
    // An answer such as that of sync can come long after this call, when the Peer may have been
    // erased. So the id is kept and looked up again, not a reference.
    const PeerId asker = peer.id;
    run_control(*this, args, [this, asker, id](int code, const std::string& text) {
        auto it = peers_.find(asker);
        if (it == peers_.end() || it->second->gone)
            return; // devicectl gave up waiting
        std::string output = text;
        // Leaves 64 bytes of the largest body for the code and the text's own length; longer
        // output is cut.
        const std::size_t limit = wire::kMaxBody - 64;
        if (output.size() > limit)
            output.resize(limit);
        wire::Writer w(reply_type(std::uint16_t(wire::Type::control)), id);
        w.u32(std::uint32_t(code)).text8(output);
        send(*it->second, reply_frame(w));
    });
}

// Takes over fd whatever happens: closed here for a gone peer, by flush once sent, or by drop
// while still queued. The peer may be gone when this returns.
void Server::send(Peer& peer, const std::vector<std::uint8_t>& bytes, int fd) {
    if (peer.gone) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    peer.output.push_back(Outgoing{bytes, fd, 0});
    peer.output_bytes += bytes.size();
    // The limit is 16 MiB, and a queue of exactly that size is still kept. It is tested before the
    // flush, so the new frame counts even if the socket could take it now.
    if (peer.output_bytes > kMaxPendingOutput)
        return drop(peer, "does not read what the device sends");
    flush(peer);
}

// Sends until the socket takes no more, and run asks for POLLOUT while anything is queued. If 60
// of 100 bytes are taken, sent becomes 60 and the next try starts at that byte.
void Server::flush(Peer& peer) {
    while (!peer.gone && !peer.output.empty()) {
        Outgoing& o = peer.output.front();
        iovec io{o.bytes.data() + o.sent, o.bytes.size() - o.sent};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        if (o.fd >= 0) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&message);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &o.fd, sizeof(int));
        }
        ssize_t n = ::sendmsg(peer.fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return;
            return drop(peer, std::string("connection failed: ") + std::strerror(errno));
        }
        if (o.fd >= 0) {
            // The descriptor travelled with the first byte.
            ::close(o.fd);
            o.fd = -1;
        }
        o.sent += std::size_t(n);
        peer.output_bytes -= std::size_t(n);
        // o refers to the front entry, so it must not be used once that has been removed.
        if (o.sent == o.bytes.size())
            peer.output.pop_front();
    }
    // A refused peer is let go only here, after its answer has left the queue.
    if (!peer.gone && peer.closing && peer.output.empty())
        drop(peer, "was refused");
}

void Server::drop(Peer& peer, const std::string& why) {
    if (peer.gone)
        return;
    // Set first: deliver_finished below can drop further peers, and a call that comes back to this
    // one has to end at once.
    peer.gone = true;
    if (peer.greeted && peer.role == wire::Role::program)
        log_.line(describe(peer.pid, peer.program) + " " + why);
    else if (why != "left" && why != "was refused")
        log_.line("connection of process " + std::to_string(peer.pid) + " " + why);
    ::close(peer.fd);
    for (auto& o : peer.output)
        if (o.fd >= 0)
            ::close(o.fd);
    peer.output.clear();
    peer.output_bytes = 0;
    // Empties the buffer but keeps its memory, which remove_gone_peers later subtracts from
    // held_input_ by its capacity.
    peer.input.clear();
    // What the program held is released, which may settle waits of other programs, so those are
    // answered straight away.
    objects_.peer_gone(peer.id);
    deliver_finished();
}

// Replies under the id of the request that began the wait, which handle_frame left unanswered.
// Results for peers that have gone are passed over.
void Server::deliver_finished() {
    for (const FinishedWait& f : objects_.take_finished()) {
        auto it = peers_.find(f.peer);
        if (it == peers_.end() || it->second->gone)
            continue;
        wire::Writer w(reply_type(std::uint16_t(wire::Type::wait)), f.request);
        w.u32(f.result).u32(f.error).u32(f.mutexes_taken);
        send(*it->second, reply_frame(w));
    }
}

// Destroys the Peer entries, so it may be called only where no reference to one is still needed.
// The hooks run after the loop over the map, so what they do cannot disturb it.
void Server::remove_gone_peers() {
    std::vector<PeerId> gone;
    for (auto it = peers_.begin(); it != peers_.end();) {
        if (it->second->gone) {
            held_input_ -= it->second->input.capacity();
            gone.push_back(it->first);
            it = peers_.erase(it);
        } else {
            ++it;
        }
    }
    // Hooks may send to other programs, which may drop them in turn: those go next turn.
    for (PeerId id : gone)
        for (auto& hook : gone_hooks_)
            hook(id);
}

} // namespace device
