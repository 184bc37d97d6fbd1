/*
 * Keeps the picture of the handheld's screen and turns stylus, key and text input into window
 * events for programs. Pixel frames go through on_pixels into screen_, and tick composes and shows
 * the result when its change counters have moved. Input from the desktop window and from the verbs
 * takes the same way, past the touch panel's hook or the key filter and on to send_input. The
 * shared activity_ counter also drives sync: numbered rounds of questions to the programs are
 * repeated until one passes with no activity. A single static service stands behind g_service, so
 * add_screen_service has to run before the verbs, the request handlers or the key filter are used.
 */
#include "device/server/screen_service.h"

#include "device/server/control_verbs.h"
#include "device/server/device_log.h"
#include "device/server/display_window.h"
#include "device/server/key_names.h"
#include "device/server/png_file.h"
#include "device/server/power_service.h"
#include "device/server/program_service.h"
#include "device/server/root_folder.h"
#include "device/server/screen.h"
#include "device/server/server.h"
#include "device/server/settings_file.h"
#include "device/server/touch_panel.h"
#include "device/server/window_registry.h"
#include "device/server/window_service.h"

#include "platform/kernel.h"
#include "platform/message.h"
#include "platform/src/shell/program_wire.h"
#include "platform/src/window/window_wire.h"

#include <charconv>
#include <set>

namespace device {
namespace {

namespace wire = platform::wire;
namespace ww = platform::window_wire;

// How often a shown screen takes its window's input and redraws.
constexpr auto kFrameInterval = std::chrono::milliseconds(16);
constexpr int kDefaultSyncSeconds = 30;
// start_sync spells the same bound, 1 to 600, in its usage text, so the two change together.
constexpr int kMaxSyncSeconds = 600;
// How often a sync round looks again for programs started but not yet connected.
constexpr auto kStartingCheck = std::chrono::milliseconds(20);

// Accepts a whole decimal integer only: from_chars must succeed and stop at the very end of the
// text. "12" and "-5" pass; "", "+12", " 12", "12x" and a number too large for int do not. For
// "12x" value already holds 12 when false comes back, so it must not be used after a failure.
bool parse_number(const std::string& text, int& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The server calls tick, the frame handlers and the gone hook from its one loop, and the state
// here has no lock. Work from another thread has to come in through Server::post.
class ScreenService final : public ScreenInput {
public:
    ScreenService(Server& server, DeviceLog& log, std::unique_ptr<DisplayWindow> display)
        : server_(server), log_(log), display_(std::move(display)),
          screen_(server.config().settings.width(), server.config().settings.height()) {}

    // ---- input, from the desktop window and the verbs ----

    void pen(std::uint32_t message, int x, int y) override {
        // A point outside goes to the nearest edge pixel: on a screen 240 wide, 300 becomes 239
        // and -4 becomes 0. std::clamp needs the screen to be at least one pixel each way.
        x = std::clamp(x, 0, screen_.width() - 1);
        y = std::clamp(y, 0, screen_.height() - 1);
        // Noted before the touch panel is asked, so the state follows the stylus even when the
        // panel takes the sample; pointer_verb refuses or allows its verbs by it.
        if (message == WM_LBUTTONDOWN)
            pen_down_ = true;
        else if (message == WM_LBUTTONUP)
            pen_down_ = false;
        // A sample the panel takes goes to no window from here, but it counts as activity, so a
        // sync round that spans it is repeated.
        if (touch_panel_takes(message, x, y)) {
            ++activity_;
            return;
        }
        deliver_pen(message, x, y);
    }

    // Stylus input past the touch panel's hook: from the panel itself or injected.
    void deliver_pen(std::uint32_t message, int x, int y) {
        // The panel calls this with points of its own that did not pass through pen, so they are
        // brought onto the screen here as well.
        x = std::clamp(x, 0, screen_.width() - 1);
        y = std::clamp(y, 0, screen_.height() - 1);
        const WindowRegistry& windows = window_registry();
        PeerId peer = 0;
        std::uint32_t hwnd = 0; // 0: the program's capture takes it
        // The capture counts only while its program is connected, as peer_pid gives 0 for one that
        // is gone. While it holds, no window is looked up, so a drag that leaves the window still
        // reaches the program that began it.
        if (capture_peer_ && server_.peer_pid(capture_peer_)) {
            peer = capture_peer_;
        } else {
            hwnd = Screen::window_at(windows, x, y);
            const WindowEntry* e = windows.find(hwnd);
            if (!e)
                return; // the desktop takes no input
            peer = e->peer;
        }
        // The stylus moves only while it is down, but its landing moves the cursor there first.
        if (message == WM_LBUTTONDOWN)
            send_pen(peer, hwnd, WM_MOUSEMOVE, x, y);
        send_pen(peer, hwnd, message, x, y);
    }

    // A key the filter takes stops here: it reaches no program from this call and does not count
    // as activity.
    void key(std::uint32_t virtual_key, bool down) override {
        if (key_filter_ && key_filter_(virtual_key, down))
            return;
        key_to_foreground(virtual_key, down);
    }

    // An empty function takes the filter away, since key tests it before calling.
    void set_key_filter(KeyFilter filter) { key_filter_ = std::move(filter); }

    // Does not ask the filter, so a filter can call this to pass a key on without being entered
    // again. With no window in front the key is dropped.
    void key_to_foreground(std::uint32_t virtual_key, bool down) {
        const WindowEntry* e = foreground();
        if (!e)
            return;
        wire::Writer w = event(ww::WindowEventKind::key, e->hwnd);
        w.u32(virtual_key).u8(down ? 1 : 0);
        send_input(e->peer, w);
    }

    // Takes one UTF-16 unit. A character outside the basic plane needs two calls, one for each
    // surrogate, and each call looks up the foreground window afresh.
    void character(char16_t c) {
        const WindowEntry* e = foreground();
        if (!e)
            return;
        wire::Writer w = event(ww::WindowEventKind::character, e->hwnd);
        w.u32(c);
        send_input(e->peer, w);
    }

    // A text typed as a whole: one composition for the window in front.
    void composition(const std::u16string& text) {
        const WindowEntry* e = foreground();
        if (!e)
            return;
        wire::Writer w = event(ww::WindowEventKind::composition, e->hwnd);
        // The length is in UTF-16 units, not characters: a letter followed by one emoji counts 3.
        w.u32(std::uint32_t(text.size()));
        for (char16_t c : text)
            w.u16(c);
        send_input(e->peer, w);
    }

    // ---- frames of the programs ----

    bool on_pixels(PeerId peer, wire::Reader& r) {
        // The server drops a program whose handler returns false, so false is kept for malformed
        // frames. A window that is gone or a lack of room returns true and the program goes on.
        std::uint32_t hwnd = r.u32();
        int client_width = int(r.u32()), client_height = int(r.u32());
        int left = int(r.u32()), top = int(r.u32());
        std::uint32_t width = r.u32(), height = r.u32();
        // Dividing keeps the area test from wrapping: 65536 by 65536 would multiply to 0 in 32
        // bits and pass. Zero is refused first because width is the divisor. The test also bounds
        // the allocation that follows.
        if (!r.ok() || width == 0 || height == 0 || width > ww::kMaxPixelsPerFrame ||
            height > ww::kMaxPixelsPerFrame / width)
            return false;
        std::vector<std::uint32_t> pixels(std::size_t(width) * height);
        for (std::uint32_t& p : pixels)
            p = r.u32();
        if (!r.done())
            return false;
        // Looked up only after the whole frame has been read, so a malformed frame is refused even
        // when its window is already gone.
        const WindowEntry* e = window_registry().find(hwnd);
        if (!e || e->peer != peer)
            return true; // a window that went (or never was) keeps nothing
        // Windows that went leave their pixels behind until here or the next screen shown.
        screen_.drop_gone(window_registry());
        // paint returns false both for a bad area and for a lack of room. Asking for room first
        // leaves only the bad area to reach the return of false below, which costs the program its
        // connection.
        if (!screen_.room(hwnd, client_width, client_height)) {
            // The program goes on; its window shows unpainted until others make room.
            if (!out_of_room_)
                log_.line("the windows' surfaces fill the room the device keeps for them: "
                          "a paint of window " +
                          std::to_string(hwnd) + " is dropped");
            out_of_room_ = true;
            return true;
        }
        out_of_room_ = false;
        if (!screen_.paint(hwnd, client_width, client_height, left, top, int(width), int(height),
                           pixels))
            return false;
        // Makes the next tick redraw, and makes a sync round that saw this paint run again.
        ++activity_;
        return true;
    }

    // A window of the program takes the stylus for it and 0 gives the stylus back. The last
    // program to ask gets the capture, even from another. A release by a program that does not
    // hold it changes nothing, so a late release cannot end someone else's capture.
    bool on_capture(PeerId peer, wire::Reader& r) {
        std::uint32_t hwnd = r.u32();
        if (!r.done())
            return false;
        if (hwnd && window_registry().owns(peer, hwnd))
            capture_peer_ = peer;
        else if (!hwnd && capture_peer_ == peer)
            capture_peer_ = 0;
        return true;
    }

    // The answer repeats the round's number, so one that comes late is not counted for the wrong
    // round: while round 7 waits, an answer to round 6 is ignored.
    bool on_idle(PeerId peer, wire::Reader& r) {
        std::uint32_t number = r.u32();
        if (!r.done())
            return false;
        if (round_active_ && number == round_number_) {
            waiting_.erase(peer);
            finish_round();
        }
        return true;
    }

    // The touch panel's callback. A round whose programs have all answered may still be held open
    // by the panel alone, so its end is tested again.
    void touch_idle() { finish_round(); }

    // A program that left can no longer answer, so it is taken out of the round. If it was the
    // last one awaited, the round can end here instead of running into the time-out.
    void peer_gone(PeerId peer) {
        if (capture_peer_ == peer)
            capture_peer_ = 0;
        screen_.drop_gone(window_registry());
        if (round_active_ && waiting_.erase(peer))
            finish_round();
    }

    // ---- the loop's turn ----

    std::optional<Clock::time_point> tick(Clock::time_point now) {
        // Stays empty with no display, no sync waiting and no round open, so an idle headless
        // device is not woken for the screen.
        std::optional<Clock::time_point> next;
        if (display_) {
            // Pumping hands the window's input to pen and key, which may raise activity_, so it
            // comes before the counters are read. A closed window stops the device.
            if (!display_->pump(*this)) {
                display_.reset();
                server_.request_stop("its window was closed");
                return next;
            }
            // The sum stands for everything that can change the picture, and a sum other than the
            // last one shown means a redraw. shown_ starts with all bits set so that the first
            // tick draws.
            const std::uint64_t seen = window_registry().version() + activity_ + display_version();
            if (seen != shown_) {
                shown_ = seen;
                display_->show(frame(), screen_.width(), screen_.height());
            }
            next = now + kFrameInterval;
        }
        bool timed_out = false;
        for (auto it = syncs_.begin(); it != syncs_.end();) {
            if (it->deadline > now) {
                if (!next || it->deadline < *next)
                    next = it->deadline;
                ++it;
                continue;
            }
            // Written while waiting_ still belongs to the round that failed, so busy_programs can
            // name who did not answer. The set is cleared only after the loop.
            it->answer(1, "the programs were still busy after " + std::to_string(it->seconds) +
                              " s:" + busy_programs() + "\n");
            it = syncs_.erase(it);
            timed_out = true;
        }
        // A round whose answer was lost ends with the wait that gave up on it; the syncs left
        // (and later ones) ask every program afresh.
        if (timed_out && round_active_) {
            if (!waiting_.empty())
                log_.line("a sync round went unanswered by" + busy_programs());
            round_active_ = false;
            waiting_.clear();
            if (!syncs_.empty())
                begin_round();
        }
        // A program just started counts as busy until it connects.
        if (round_active_ && waiting_.empty()) {
            // Nobody is awaited, so no answer will bring the loop back to this round. finish_round
            // may close it or begin another, so round_active_ is read again; if it is still open,
            // the next look comes 20 ms later at most.
            finish_round();
            if (round_active_ && (!next || now + kStartingCheck < *next))
                next = now + kStartingCheck;
        }
        return next;
    }

    // ---- verbs ----

    int pointer_verb(const std::vector<std::string>& args, std::string& out) {
        // Serves four verbs, told apart by args[0]. The result is 2 for wrong usage, 1 when the
        // stylus is in the wrong state and 0 when done.
        int x = 0, y = 0;
        if (args.size() != 3 || !parse_number(args[1], x) || !parse_number(args[2], y)) {
            out = args[0] + " takes X Y\n";
            return 2;
        }
        // Refused here because pen would silently move the point to the edge. On a screen 240
        // wide, 239 is the last x that passes.
        if (x < 0 || y < 0 || x >= screen_.width() || y >= screen_.height()) {
            out = "(" + args[1] + ", " + args[2] + ") is off the " + size_text() + " screen\n";
            return 2;
        }
        const std::string& verb = args[0];
        // The state is shared with the desktop window, so a stylus held down there also makes tap
        // and press fail.
        if ((verb == "tap" || verb == "press") && pen_down_) {
            out = "the stylus is already down\n";
            return 1;
        }
        if ((verb == "move" || verb == "release") && !pen_down_) {
            out = "the stylus is not down\n";
            return 1;
        }
        // A tap passes through this test and the last one, so it goes down and up at the same
        // point. Unless the touch panel takes them, deliver_pen turns that into three events:
        // move, down, up.
        if (verb == "tap" || verb == "press")
            pen(WM_LBUTTONDOWN, x, y);
        if (verb == "move")
            pen(WM_MOUSEMOVE, x, y);
        if (verb == "tap" || verb == "release")
            pen(WM_LBUTTONUP, x, y);
        return 0;
    }

    int key_verb(const std::vector<std::string>& args, std::string& out) {
        std::optional<std::uint32_t> vk = args.size() >= 2 ? key_by_name(args[1]) : std::nullopt;
        const bool both = args.size() == 2;
        const bool one = args.size() == 3 && (args[2] == "down" || args[2] == "up");
        if (!vk || !(both || one)) {
            out = (args.size() >= 2 && !vk ? "no key is named \"" + args[1] + "\"; " : "") +
                  std::string("key takes NAME [down|up]. ") + key_names_help() + "\n";
            return 2;
        }
        // args[2] is read only when both is false, and then the usage check has made sure that
        // there are three arguments.
        if (both || args[2] == "down")
            key(*vk, true);
        if (both || args[2] == "up")
            key(*vk, false);
        return 0;
    }

    // The option counts only as the first word, and "type --composition" alone is wrong usage. The
    // remaining words are joined by single spaces: the arguments a and b type "a b".
    int type_verb(const std::vector<std::string>& args, std::string& out) {
        const bool whole = args.size() >= 2 && args[1] == "--composition";
        const std::size_t first = whole ? 2 : 1;
        if (args.size() <= first) {
            out = "type takes [--composition] TEXT\n";
            return 2;
        }
        std::string text;
        for (std::size_t i = first; i < args.size(); ++i)
            text += (i > first ? " " : "") + args[i];
        const std::u16string units = utf16(text);
        // The limit counts UTF-16 units and is checked before anything is sent, so a text that is
        // too long types nothing.
        if (units.size() > ww::kMaxTyped) {
            out = "type takes at most " + std::to_string(ww::kMaxTyped) + " characters\n";
            return 2;
        }
        if (whole) {
            composition(units);
            return 0;
        }
        for (char16_t c : units)
            character(c);
        return 0;
    }

    int rotation() const { return server_.config().settings.rotation; }
    void log_line(const std::string& text) { log_.line(text); }

    int rotate_verb(const std::vector<std::string>& args, std::string& out) {
        // Works on a copy: the server's settings and the screen change only after the file is
        // saved, so a failed save leaves everything as it was.
        Settings settings = server_.config().settings;
        // The default is a quarter turn on from the present one: from 270 it is (270 + 90) % 360 =
        // 0. An argument replaces it.
        int degrees = (settings.rotation + 90) % 360;
        if (args.size() > 2 || (args.size() == 2 && !parse_rotation(args[1], degrees))) {
            out = "rotate takes nothing (a quarter turn clockwise) or 0, 90, 180 or 270\n";
            return 2;
        }
        settings.rotation = degrees;
        // Programs read the screen from the settings, so they are written before anyone hears.
        SettingsFile file(private_folder(server_.config().root) + "/settings");
        if (!file.save(settings)) {
            out = "cannot write " + file.path() + "; the screen stays as it was\n";
            return 1;
        }
        server_.update_settings(settings);
        screen_.set_size(settings.width(), settings.height());
        ++activity_; // the window shows the new size even when no program hears of it
        // The event concerns the screen and not one window, so it carries window 0. It goes out
        // after the file, the server and screen_ all have the new size.
        for (PeerId peer : window_registry().members()) {
            wire::Writer w = event(ww::WindowEventKind::display, 0);
            w.u32(std::uint32_t(settings.width())).u32(std::uint32_t(settings.height()));
            send_input(peer, w);
        }
        log_.line("the screen turned to " + std::to_string(degrees) + " degrees");
        out = "rotation: " + std::to_string(degrees) + "\nscreen: " + size_text() + "\n";
        return 0;
    }

    // The device process writes the file, and its working directory need not be the caller's,
    // hence the full path. The picture comes from frame, so it is black while the display is off.
    int screenshot_verb(const std::vector<std::string>& args, std::string& out) {
        if (args.size() != 2 || args[1].empty() || args[1][0] != '/') {
            out = "screenshot takes FILE.png, a full path\n";
            return 2;
        }
        std::string error;
        if (!write_png(args[1], frame(), screen_.width(), screen_.height(), error)) {
            out = error + "\n";
            return 1;
        }
        return 0;
    }

    void start_sync(const std::vector<std::string>& args, ControlAnswer answer) {
        int seconds = kDefaultSyncSeconds;
        if (args.size() > 2 || (args.size() == 2 && (!parse_number(args[1], seconds) ||
                                                     seconds < 1 || seconds > kMaxSyncSeconds)))
            return answer(2, "sync takes nothing or SECONDS to wait at most, 1 to 600\n");
        // Stored before begin_round, which may finish at once and answers only the waits it finds
        // in syncs_.
        syncs_.push_back(
            SyncRequest{std::move(answer), Clock::now() + std::chrono::seconds(seconds), seconds});
        // A sync that comes during a round joins it. Input sent to a program after the round began
        // has raised activity_, so that round is repeated rather than answered too early.
        if (!round_active_)
            begin_round();
    }

private:
    struct SyncRequest {
        ControlAnswer answer;
        Clock::time_point deadline;
        int seconds = 0;
    };

    // The beginning that all window events share: the kind in one byte, then the window. The
    // caller appends the rest in the order the receiver reads it.
    static wire::Writer event(ww::WindowEventKind kind, std::uint32_t hwnd) {
        wire::Writer w(ww::kWindowEvent, 0);
        w.u8(static_cast<std::uint8_t>(kind)).u32(hwnd);
        return w;
    }

    void send_pen(PeerId peer, std::uint32_t hwnd, std::uint32_t message, int x, int y) {
        wire::Writer w = event(ww::WindowEventKind::pen, hwnd);
        w.u32(message).u32(std::uint32_t(x)).u32(std::uint32_t(y));
        send_input(peer, w);
    }

    // Input means work for a program, so it counts as activity. The sync question goes to send_to
    // directly instead: counted here, it would keep a round from ever being quiet.
    void send_input(PeerId peer, wire::Writer& w) {
        ++activity_;
        server_.send_to(peer, w.finish());
    }

    // What the screen shows: black while the display is switched off.
    const std::vector<std::uint32_t>& frame() {
        // Composed even when dark, because the black picture takes its size from it. The result
        // refers to a buffer that the next call overwrites.
        const std::vector<std::uint32_t>& composed = screen_.compose(window_registry());
        if (!display_dark())
            return composed;
        dark_.assign(composed.size(), 0);
        return dark_;
    }

    const WindowEntry* foreground() const {
        const WindowRegistry& windows = window_registry();
        return windows.find(windows.foreground());
    }

    std::string size_text() const {
        return std::to_string(screen_.width()) + "x" + std::to_string(screen_.height());
    }

    // Unlike the sum in tick this leaves out display_version, so a change of that alone redraws
    // the screen but does not repeat a round.
    std::uint64_t activity() const { return window_registry().version() + activity_; }

    // A round asks every program with windows to answer once it is idle. A round in which
    // nothing happened ends the waits: no program has anything left to do or to paint.
    void begin_round() {
        round_active_ = true;
        ++round_number_;
        // Sampled before the questions go out, so whatever happens from the first question on
        // shows up as a difference at the end.
        round_activity_ = activity();
        waiting_.clear();
        for (PeerId peer : window_registry().members()) {
            wire::Writer w = event(ww::WindowEventKind::sync, 0);
            w.u32(round_number_);
            // Only programs that the question was queued for are awaited; one that is already gone
            // would hold the round open until the time-out.
            if (server_.send_to(peer, w.finish()))
                waiting_.insert(peer);
        }
        // With nobody to wait for, the round may end right here. Sending the questions does not
        // raise activity_, so the repeated calls between these two functions settle.
        finish_round();
    }

    // Returns while something is still open, and on_idle, touch_idle, peer_gone or tick calls it
    // again. Say a round begins at activity 40 and a paint makes it 41: when all have answered, a
    // new round begins at 41, and if that one ends at 41 the waits are answered with 0.
    void finish_round() {
        // Samples the touch hook's holder still has to take are work left to do.
        if (!round_active_ || !waiting_.empty() || touch_panel_busy() ||
            programs_starting(Clock::now()))
            return;
        round_active_ = false;
        if (activity() == round_activity_) {
            // Moved out before the calls, so an answer that leads to another start_sync would not
            // change the list being walked.
            std::vector<SyncRequest> done;
            done.swap(syncs_);
            for (SyncRequest& s : done)
                s.answer(0, "");
        } else if (!syncs_.empty()) {
            begin_round();
        }
    }

    // Each name brings its own leading space, to follow the colon or the "by" of the caller's
    // text, as in " notes (412)". An empty list means that everyone answered but the rounds kept
    // seeing activity.
    std::string busy_programs() const {
        std::string list;
        for (const PeerInfo& p : server_.peers())
            if (waiting_.count(p.id))
                list += " " + p.program + " (" + std::to_string(p.pid) + ")";
        return list.empty() ? " their windows kept changing" : list;
    }

    Server& server_;
    DeviceLog& log_;
    std::unique_ptr<DisplayWindow> display_;
    KeyFilter key_filter_;
    Screen screen_;
    std::vector<std::uint32_t> dark_;
    bool pen_down_ = false;
    PeerId capture_peer_ = 0;
    std::uint64_t activity_ = 0; // pixels taken, input given, turns of the screen
    bool out_of_room_ = false;   // said once until a paint is kept again
    std::uint64_t shown_ = ~std::uint64_t(0);

    std::vector<SyncRequest> syncs_;
    bool round_active_ = false;
    std::uint32_t round_number_ = 0;
    std::uint64_t round_activity_ = 0;
    // Programs that still owe an answer to round_number_. Empty does not yet mean finished: a
    // program being started or a busy touch panel also holds the round open.
    std::set<PeerId> waiting_;
};

// Verbs and request handlers are plain functions with no pointer of their own to the service, so
// they reach it through this.
ScreenService* g_service = nullptr;

// The display's orientation for programs (ChangeDisplaySettingsEx): read, and turned as the
// rotate verb turns it.
bool answer_orientation(const std::string&, wire::Reader& request, wire::Writer& reply, int&) {
    if (!request.done())
        return false;
    reply.u32(std::uint32_t(g_service->rotation()));
    return true;
}

bool answer_rotate(const std::string& program, wire::Reader& request, wire::Writer& reply, int&) {
    const std::uint32_t degrees = request.u32();
    if (!request.done())
        return false;
    std::string out;
    // 45 and 360 are turned away here with 2. Failing to turn is still a proper answer, so only a
    // malformed request returns false. The asking program, if it has windows, is sent the display
    // event before this reply.
    const int code = degrees % 90 == 0 && degrees < 360
                         ? g_service->rotate_verb({"rotate", std::to_string(degrees)}, out)
                         : 2;
    if (code != 0)
        g_service->log_line(program + " could not turn the screen to " + std::to_string(degrees) +
                            " degrees: " + out);
    reply.u32(code == 0 ? 0 : 1);
    return true;
}

int run_pointer(Server&, const std::vector<std::string>& args, std::string& out) {
    return g_service->pointer_verb(args, out);
}

} // namespace

void add_screen_service(Server& server, DeviceLog& log, std::unique_ptr<DisplayWindow> display) {
    // Built by the first call and kept until the process ends, so the pointer captured in the
    // handlers below stays valid.
    static ScreenService service(server, log, std::move(display));
    g_service = &service;
    ScreenService* s = &service;
    server.add_peer_frame_handler(
        ww::kWindowPixels,
        [s](PeerId peer, const wire::Header&, wire::Reader& r) { return s->on_pixels(peer, r); });
    server.add_peer_frame_handler(
        ww::kWindowCapture,
        [s](PeerId peer, const wire::Header&, wire::Reader& r) { return s->on_capture(peer, r); });
    server.add_peer_frame_handler(
        ww::kWindowIdle,
        [s](PeerId peer, const wire::Header&, wire::Reader& r) { return s->on_idle(peer, r); });
    // Characters a program types without a key press (the input panel's keys).
    server.add_peer_frame_handler(ww::kTypeCharacters,
                                  [s](PeerId, const wire::Header&, wire::Reader& r) {
                                      const std::uint32_t count = r.u32();
                                      if (!r.ok() || count > ww::kMaxTyped)
                                          return false;
                                      // The whole frame is read and checked before the first
                                      // character goes out, so a malformed one types nothing. The
                                      // text goes to the window in front, whichever program sent
                                      // it.
                                      std::u16string text;
                                      for (std::uint32_t i = 0; i < count; ++i)
                                          text += char16_t(r.u16());
                                      if (!r.done())
                                          return false;
                                      for (char16_t c : text)
                                          s->character(c);
                                      return true;
                                  });
    server.add_peer_gone_hook([s](PeerId peer) { s->peer_gone(peer); });
    server.add_request_handler(platform::program_wire::kDisplayOrientation, &answer_orientation);
    server.add_request_handler(platform::program_wire::kDisplayRotate, &answer_rotate);
    server.add_ticker([s](Clock::time_point now) { return s->tick(now); });
    add_touch_panel(
        server, log, [s](std::uint32_t message, int x, int y) { s->deliver_pen(message, x, y); },
        [s] { s->touch_idle(); });
}

void add_screen_verbs() {
    add_control_verb({"tap", "X Y", "the stylus taps the screen at a point", run_pointer});
    add_control_verb({"press", "X Y", "the stylus goes down at a point", run_pointer});
    add_control_verb({"move", "X Y", "the stylus, down, moves to a point", run_pointer});
    add_control_verb({"release", "X Y", "the stylus comes up at a point", run_pointer});
    add_control_verb({"key", "NAME [down|up]", "a key or button is pressed and released",
                      [](Server&, const std::vector<std::string>& args, std::string& out) {
                          return g_service->key_verb(args, out);
                      }});
    add_control_verb({"type", "[--composition] TEXT",
                      "characters typed into the foreground window, one by one or as one "
                      "input-method composition",
                      [](Server&, const std::vector<std::string>& args, std::string& out) {
                          return g_service->type_verb(args, out);
                      }});
    add_control_verb({"rotate", "[DEGREES]", "turns the screen a quarter clockwise, or to DEGREES",
                      [](Server&, const std::vector<std::string>& args, std::string& out) {
                          return g_service->rotate_verb(args, out);
                      }});
    add_control_verb({"screenshot", "FILE.png", "saves what the screen shows",
                      [](Server&, const std::vector<std::string>& args, std::string& out) {
                          return g_service->screenshot_verb(args, out);
                      }});
    // Has no function that answers at once; it is handed the answer to call later, when a quiet
    // round or the deadline ends the wait.
    add_control_verb({"sync", "[SECONDS]",
                      "waits until every program is idle with nothing left to paint", nullptr,
                      [](Server&, const std::vector<std::string>& args, ControlAnswer answer) {
                          g_service->start_sync(args, std::move(answer));
                      }});
}

void set_key_filter(KeyFilter filter) {
    g_service->set_key_filter(std::move(filter));
}

void key_to_foreground(std::uint32_t virtual_key, bool down) {
    g_service->key_to_foreground(virtual_key, down);
}

} // namespace device
