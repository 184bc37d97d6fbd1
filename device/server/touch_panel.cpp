/*
 * Screen positions become raw panel readings here and go as sample frames to the one peer holding
 * the hook. With no live holder, or when the send fails, touch_panel_takes returns false and the
 * caller keeps the input. The holder claims the hook with one frame, may report its calibration
 * with another, and answers samples with done frames that bring the pending count down to idle.
 * All of this state sits in g_panel, which add_touch_panel fills before it registers the handlers
 * that use it. Injected mouse input skips the hook and goes straight to the delivery callback.
 */
#include "device/server/touch_panel.h"

#include "device/server/control_verbs.h"
#include "device/server/device_log.h"
#include "device/server/server.h"
#include "device/server/settings_file.h"

#include "platform/errors.h"
#include "platform/message.h"
#include "platform/registry.h"
#include "platform/src/touch/touch_wire.h"
#include "platform/touch.h"

#include <cmath>
#include <vector>

namespace device {
namespace {

namespace wire = platform::wire;
namespace tw = platform::touch_wire;

constexpr char16_t kTouchKey[] = u"HARDWARE\\DEVICEMAP\\TOUCH";

// The reference points on a 240 × 320 panel, as a maker measures them.
constexpr int kReferenceX[5] = {120, 24, 24, 216, 216};
// Paired by index with kReferenceX: the centre (120,160) first, then (24,64), (24,256), (216,256)
// and (216,64). The order matters, as calibration_data_text writes the readings in it.
constexpr int kReferenceY[5] = {160, 64, 256, 256, 64};

struct Pair {
    int screen_x, screen_y, raw_x, raw_y;
};

struct TouchPanel {
    Server* server = nullptr;
    DeviceLog* log = nullptr;
    PenDelivery deliver;
    std::function<void()> idle_changed;
    // 0 means that nobody holds the hook. A stale id can stay here, so callers ask holder_alive.
    PeerId holder = 0;
    // Samples sent to the holder and not yet answered; back to 0 when the hook changes hands or
    // the holder goes.
    std::uint64_t pending = 0;
    // Tracks only the injected button, so that on_mouse can drop moves made while it is up.
    bool injected_down = false;
    // Kept for the status verb alone; raw_reading does not use it.
    std::vector<Pair> calibration;
};

TouchPanel g_panel;

// The holder is tested first, so the server pointer, null until add_touch_panel runs, is not
// followed while there is no holder.
bool holder_alive() {
    return g_panel.holder && g_panel.server->peer_pid(g_panel.holder);
}

void seed_calibration(DeviceLog& log) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTouchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        log.line("cannot open HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\TOUCH");
        return;
    }
    DWORD size = 0;
    // Only the size is asked for, to learn whether the value exists. One that is already there
    // stays as it is, whatever it holds.
    if (RegQueryValueExW(key, u"CalibrationData", nullptr, nullptr, nullptr, &size) !=
        ERROR_SUCCESS) {
        std::u16string value;
        // The text is digits, commas and spaces, so widening it char by char is a correct
        // conversion. The size written below counts the terminating null, as REG_SZ expects.
        for (char c : calibration_data_text())
            value += char16_t(c);
        if (RegSetValueExW(key, u"CalibrationData", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD((value.size() + 1) * sizeof(char16_t))) != ERROR_SUCCESS)
            log.line("cannot write the touch panel's CalibrationData");
    }
    RegCloseKey(key);
}

bool on_hook(PeerId peer, const wire::Header& header, wire::Reader& r) {
    if (!r.done())
        return false;
    // A live holder keeps the hook against other peers, but one whose process is gone can be
    // replaced.
    if (holder_alive() && g_panel.holder != peer) {
        wire::Writer reply(std::uint16_t(header.type | wire::kReplyBit), header.id);
        reply.u32(ERROR_ACCESS_DENIED);
        g_panel.server->send_to(peer, reply.finish());
        return true;
    }
    // A repeated claim by the holder skips this block and is answered with 0, keeping its pending
    // samples and calibration.
    if (g_panel.holder != peer) {
        g_panel.holder = peer;
        g_panel.pending = 0;
        g_panel.calibration.clear();
        g_panel.log->line("the touch panel's hook is held by " +
                          std::to_string(g_panel.server->peer_pid(peer)));
    }
    wire::Writer reply(std::uint16_t(header.type | wire::kReplyBit), header.id);
    reply.u32(0);
    g_panel.server->send_to(peer, reply.finish());
    return true;
}

bool on_calibration(PeerId peer, wire::Reader& r) {
    // The count is checked before the loop, so a bad frame cannot make the list grow without
    // bound.
    const std::uint32_t count = r.u32();
    if (!r.ok() || count > tw::kMaxCalibrationPoints)
        return false;
    std::vector<Pair> pairs;
    // A braced list is evaluated from left to right, so the four reads fill screen x, screen y,
    // raw x and raw y in wire order. Parentheses would not promise that.
    for (std::uint32_t i = 0; i < count; ++i)
        pairs.push_back({int(r.u32()), int(r.u32()), int(r.u32()), int(r.u32())});
    if (!r.done())
        return false;
    // The new list replaces the old one. From a peer that is not the holder, a well-formed frame
    // is accepted and ignored.
    if (peer == g_panel.holder)
        g_panel.calibration = pairs;
    return true;
}

void finish_sample() {
    // With 2 pending, the first call leaves 1 and stays silent, and the second reaches 0 and
    // reports idle. The first test keeps a surplus done frame from wrapping the unsigned count.
    if (g_panel.pending && --g_panel.pending == 0 && g_panel.idle_changed)
        g_panel.idle_changed();
}

bool on_done(PeerId peer, wire::Reader& r) {
    if (!r.done())
        return false;
    if (peer == g_panel.holder)
        finish_sample();
    return true;
}

bool on_mouse(wire::Reader& r) {
    const std::uint32_t flags = r.u32(), dx = r.u32(), dy = r.u32();
    if (!r.done())
        return false;
    const Settings& s = g_panel.server->config().settings;
    // Positions come in 65536ths of the screen: dx 32768 on a width of 240 gives 120, and 65535
    // gives 239. The product is taken in 64 bits so that a large dx cannot wrap.
    const int x = int(std::uint64_t(dx) * std::uint64_t(s.width()) / 65536);
    const int y = int(std::uint64_t(dy) * std::uint64_t(s.height()) / 65536);
    // As from the panel: no move without the stylus down.
    if (flags & MOUSEEVENTF_LEFTDOWN) {
        g_panel.injected_down = true;
        g_panel.deliver(WM_LBUTTONDOWN, x, y);
    } else if (flags & MOUSEEVENTF_LEFTUP) {
        g_panel.injected_down = false;
        g_panel.deliver(WM_LBUTTONUP, x, y);
    } else if ((flags & MOUSEEVENTF_MOVE) && g_panel.injected_down) {
        g_panel.deliver(WM_MOUSEMOVE, x, y);
    }
    return true;
}

void peer_gone(PeerId peer) {
    if (peer != g_panel.holder)
        return;
    g_panel.holder = 0;
    g_panel.calibration.clear();
    g_panel.log->line("the touch panel's hook was given back");
    if (g_panel.pending) {
        // Cleared before the callback, so touch_panel_busy already answers false inside it.
        g_panel.pending = 0;
        if (g_panel.idle_changed)
            g_panel.idle_changed();
    }
}

int touch_verb(Server& server, const std::vector<std::string>& args, std::string& out) {
    // A wrong argument list returns 2 with a usage line; both status answers return 0.
    if (args.size() != 2 || args[1] != "status") {
        out = "touch takes status\n";
        return 2;
    }
    if (!holder_alive()) {
        out = "hook: none\n";
        return 0;
    }
    const pid_t pid = server.peer_pid(g_panel.holder);
    std::string program;
    for (const PeerInfo& p : server.peers())
        if (p.id == g_panel.holder)
            program = p.program;
    out = "hook: " + program + " (" + std::to_string(pid) + ")\n";
    if (g_panel.calibration.empty())
        out += "calibration: none\n";
    for (std::size_t i = 0; i < g_panel.calibration.size(); ++i) {
        const Pair& p = g_panel.calibration[i];
        out += "calibration " + std::to_string(i) + ": screen " + std::to_string(p.screen_x) + "," +
               std::to_string(p.screen_y) + " raw " + std::to_string(p.raw_x) + "," +
               std::to_string(p.raw_y) + "\n";
    }
    return 0;
}

} // namespace

// On a 240 × 320 panel, x runs from 3900 down to 300 and y from 300 up to 3820. Other sizes are
// scaled to that grid first, so the same relative point reads the same on each panel.
RawReading raw_reading(double x, double y, int panel_width, int panel_height) {
    // The panel reads x falling from its left edge and y rising from its top.
    return RawReading{int(std::lround(3900 - 15 * x * 240 / panel_width)),
                      int(std::lround(300 + 11 * y * 320 / panel_height))};
}

// At 90 degrees on a 240 × 320 panel, screen pixel (0,0) maps to (0.5, 319.5), the panel's bottom
// left. Working from the pixel's centre keeps turned points inside the panel: at 180 degrees,
// column 0 becomes 239.5 and not 240.
void panel_point(int screen_x, int screen_y, int rotation, int panel_width, int panel_height,
                 double& x, double& y) {
    const double a = screen_x + 0.5, b = screen_y + 0.5; // the pixel's centre
    switch (rotation) {
    case 90:
        x = b;
        y = panel_height - a;
        break;
    case 180:
        x = panel_width - a;
        y = panel_height - b;
        break;
    case 270:
        x = panel_width - b;
        y = a;
        break;
    default:
        x = a;
        y = b;
    }
}

// Gives "2100,2060 3540,1004 3540,3116 660,3116 660,1004". Going through raw_reading keeps the
// stored calibration in step with the samples sent later.
std::string calibration_data_text() {
    std::string text;
    for (int i = 0; i < 5; ++i) {
        const RawReading r = raw_reading(kReferenceX[i], kReferenceY[i], 240, 320);
        text += (i ? " " : "") + std::to_string(r.x) + "," + std::to_string(r.y);
    }
    return text;
}

// The server and the log are kept by pointer and must outlive the panel. idle_changed may be
// empty, but deliver must be callable, since on_mouse does not test it.
void add_touch_panel(Server& server, DeviceLog& log, PenDelivery deliver,
                     std::function<void()> idle_changed) {
    g_panel.server = &server;
    g_panel.log = &log;
    g_panel.deliver = std::move(deliver);
    g_panel.idle_changed = std::move(idle_changed);
    seed_calibration(log);
    server.add_peer_frame_handler(tw::kTouchHook, &on_hook);
    server.add_peer_frame_handler(
        tw::kTouchCalibration,
        [](PeerId peer, const wire::Header&, wire::Reader& r) { return on_calibration(peer, r); });
    server.add_peer_frame_handler(tw::kTouchDone, [](PeerId peer, const wire::Header&,
                                                     wire::Reader& r) { return on_done(peer, r); });
    server.add_peer_frame_handler(
        tw::kMouseInput, [](PeerId, const wire::Header&, wire::Reader& r) { return on_mouse(r); });
    server.add_peer_gone_hook(&peer_gone);
}

void add_touch_verbs() {
    add_control_verb({"touch", "status",
                      "the program holding the touch panel's hook and the calibration it set",
                      &touch_verb});
}

bool touch_panel_takes(std::uint32_t message, int x, int y) {
    if (!holder_alive())
        return false;
    const Settings& s = g_panel.server->config().settings;
    double px = 0, py = 0;
    // The size passed is that of the unturned panel; panel_point undoes the rotation.
    panel_point(x, y, s.rotation, s.screen_width, s.screen_height, px, py);
    const RawReading raw = raw_reading(px, py, s.screen_width, s.screen_height);
    std::uint32_t flags = TouchSampleValidFlag;
    // Down and move both count as pen down; only the up message leaves the flag out.
    if (message != WM_LBUTTONUP)
        flags |= TouchSampleDownFlag;
    wire::Writer w(static_cast<wire::Type>(tw::kTouchSample), 0);
    w.u32(flags).u32(std::uint32_t(raw.x)).u32(std::uint32_t(raw.y));
    // The sample is counted only once it is sent. Counting a failed one would leave the panel busy
    // with no done frame to come.
    if (!g_panel.server->send_to(g_panel.holder, w.finish()))
        return false;
    ++g_panel.pending;
    return true;
}

bool touch_panel_busy() {
    return g_panel.pending != 0;
}

} // namespace device
