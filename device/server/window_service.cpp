/*
 * Ties the window registry to the server: frames from peers and two control verbs become calls on
 * one shared registry. A frame handler reads its fields, returns false before touching the
 * registry when the reader does not finish cleanly, and otherwise makes its call. Registry calls
 * that concern other peers fill a list of deliveries, which deliver() then sends. Answers go to
 * the asking peer through reply_to(). Where a handler sends both, their order decides who hears
 * first, so keep it when changing one.
 */
#include "device/server/window_service.h"

#include "device/server/control_verbs.h"
#include "device/server/server.h"
#include "device/server/window_registry.h"

#include <cstdio>

namespace device {
namespace {

namespace wire = platform::wire;
namespace ww = platform::window_wire;

WindowRegistry& registry() {
    return window_registry();
}

// Sends the frames in the order the registry queued them, so a peer that has several in the list
// gets them in that order. An empty list sends nothing. The list is emptied afterwards, so a
// caller that fills it again does not send the old frames twice.
void deliver(Server& server, std::vector<Delivery>& out) {
    for (Delivery& d : out)
        server.send_to(d.peer, d.frame);
    out.clear();
}

// The answer repeats the request's id and sets the reply bit in its type, so the asker can match
// it to the request it has open. The OR widens its operands, hence the cast back to 16 bits.
wire::Writer reply_to(const wire::Header& header) {
    return wire::Writer(std::uint16_t(header.type | wire::kReplyBit), header.id);
}

// Writes eight upper-case digits with leading zeros, so 0x1a2b becomes "0x00001A2B". That is ten
// characters and a terminator, which fits the buffer and exactly fills the HWND column.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Fills up to the width and then adds one space, so "yes" in a column of 7 takes 8 characters.
// Longer text is not cut: it pushes the rest of its row to the right, and the added space still
// keeps it apart from the next column. The width counts bytes.
std::string pad(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text + " ";
}

int verb_windows(Server&, const std::vector<std::string>& args, std::string& out) {
    // The verb's own name is args[0], so a size of 1 means no arguments. A usage error returns 2,
    // as in verb_sip.
    if (args.size() > 1) {
        out = "windows takes no arguments\n";
        return 2;
    }
    const WindowRegistry& r = registry();
    // These widths must match those of the rows below, or the headings no longer stand over their
    // columns. The title comes last and unpadded, since its length has no bound here.
    out += pad("HWND", 10) + pad("PID", 8) + pad("VISIBLE", 7) + pad("FOREGROUND", 10) +
           pad("CLASS", 24) + "TITLE\n";
    for (std::uint32_t hwnd : r.order()) {
        const WindowEntry* e = r.find(hwnd);
        // The order holds handles only, so each is looked up for its details. A handle without an
        // entry is left out of the table instead of being dereferenced.
        if (!e)
            continue;
        out += pad(hex(hwnd), 10) + pad(std::to_string(e->pid), 8) +
               pad(e->info.visible ? "yes" : "no", 7) +
               pad(r.foreground() == hwnd ? "yes" : "no", 10) + pad(utf8(e->info.class_name), 24) +
               utf8(e->info.text) + "\n";
    }
    return 0;
}

// Returns 2 for a wrong argument, 1 when the platform has no panel and 0 when done. The size is
// tested first, so args[1] is read only when it exists.
int verb_sip(Server& server, const std::vector<std::string>& args, std::string& out) {
    if (args.size() != 2 || (args[1] != "up" && args[1] != "down" && args[1] != "status")) {
        out = "sip takes up, down or status\n";
        return 2;
    }
    // Only "up" and "down" reach the platform test and the change. "status" skips both, so it
    // answers on a Smartphone too.
    if (args[1] != "status") {
        if (server.config().settings.platform == "Smartphone") {
            out = "a Smartphone has no input panel\n";
            return 1;
        }
        std::vector<Delivery> deliveries;
        registry().set_input_panel(args[1] == "up", deliveries);
        deliver(server, deliveries);
    }
    // The state is read back from the registry instead of repeating the argument, so "up", "down"
    // and "status" all report what the registry holds now.
    out = std::string("input panel: ") + (registry().input_panel_up() ? "up" : "down") + "\n";
    return 0;
}

} // namespace

// Built at the first call, so it is ready however early another file's static initialisation asks
// for it. Later calls give the same object, which is how the verbs, the frame handlers and other
// callers see one state.
WindowRegistry& window_registry() {
    static WindowRegistry r;
    return r;
}

void add_window_verbs() {
    add_control_verb(ControlVerb{"windows", "",
                                 "the top-level windows, topmost first: class, title, process, "
                                 "visibility, foreground",
                                 verb_windows});
    add_control_verb(ControlVerb{"sip", "up|down|status",
                                 "shows or hides the input panel, or tells whether it is up",
                                 verb_sip});
}

// The handlers keep a plain pointer to the server, so it must stay alive and in place for as long
// as they can be called. A handler's false means that the frame was malformed. A request that the
// registry turns down still returns true, and where there is a reply, the refusal travels in it.
void add_window_service(Server& server) {
    Server* s = &server;
    server.add_peer_gone_hook([s](PeerId peer) {
        std::vector<Delivery> out;
        // What the registry queues when a peer goes is sent at once, within the same hook.
        registry().peer_gone(peer, out);
        deliver(*s, out);
    });
    server.add_peer_frame_handler(ww::kWindowHello,
                                  [s](PeerId peer, const wire::Header& h, wire::Reader& r) {
                                      // The request has no fields, so the reader must be done
                                      // before anything is read; a frame with extra bytes is
                                      // refused. The other requests without fields are tested the
                                      // same way.
                                      if (!r.done())
                                          return false;
                                      // The process id comes from what the server knows of the
                                      // peer, not from the frame. The answer holds the peer's
                                      // handle space and then its first generation.
                                      HandleSpace space = registry().join(peer, s->peer_pid(peer));
                                      wire::Writer w = reply_to(h);
                                      w.u32(space.space).u32(space.first_generation);
                                      s->send_to(peer, w.finish());
                                      return true;
                                  });
    server.add_peer_frame_handler(ww::kWindowAdd,
                                  [s](PeerId peer, const wire::Header& h, wire::Reader& r) {
                                      std::uint32_t hwnd = r.u32();
                                      ww::WireInfo info = ww::read_info(r);
                                      if (!r.done())
                                          return false;
                                      // The peer goes along with the handle, so the registry knows
                                      // who is asking. Its verdict is sent back as 1 or 0.
                                      const bool added = registry().add(peer, hwnd, info);
                                      wire::Writer w = reply_to(h);
                                      w.u8(added ? 1 : 0);
                                      s->send_to(peer, w.finish());
                                      return true;
                                  });
    server.add_peer_frame_handler(ww::kWindowUpdate,
                                  [](PeerId peer, const wire::Header&, wire::Reader& r) {
                                      std::uint32_t hwnd = r.u32();
                                      ww::WireInfo info = ww::read_info(r);
                                      if (!r.done())
                                          return false;
                                      // Nothing is sent back, so the sender is not told whether
                                      // the update took effect.
                                      registry().update(peer, hwnd, info);
                                      return true;
                                  });
    server.add_peer_frame_handler(ww::kInputPanelSet,
                                  [s](PeerId, const wire::Header&, wire::Reader& r) {
                                      // Any non-zero byte means up. The change takes the same
                                      // registry call as the "sip" verb, and its deliveries go out
                                      // before the handler returns.
                                      const bool up = r.u8() != 0;
                                      if (!r.done())
                                          return false;
                                      std::vector<Delivery> out;
                                      registry().set_input_panel(up, out);
                                      deliver(*s, out);
                                      return true;
                                  });
    server.add_peer_frame_handler(ww::kInputPanelGet,
                                  [s](PeerId peer, const wire::Header& h, wire::Reader& r) {
                                      if (!r.done())
                                          return false;
                                      wire::Writer w = reply_to(h);
                                      w.u8(registry().input_panel_up() ? 1 : 0);
                                      s->send_to(peer, w.finish());
                                      return true;
                                  });
    server.add_peer_frame_handler(ww::kWindowTaskbar,
                                  [](PeerId peer, const wire::Header&, wire::Reader& r) {
                                      std::uint32_t hwnd = r.u32();
                                      if (!r.done())
                                          return false;
                                      registry().set_taskbar(peer, hwnd);
                                      return true;
                                  });
    // The taskbar hears of changes within the loop's turn that made them, so a sync that
    // follows waits for its repaint too.
    server.add_ticker([s](Clock::time_point) -> std::optional<Clock::time_point> {
        // The handlers for update, place and the taskbar hand back no deliveries of their own.
        // What the taskbar must hear of is gathered here instead, once for the turn.
        std::vector<Delivery> out;
        registry().notify_taskbar(out);
        deliver(*s, out);
        // Asks for no wake-up time: the changes come from work that already turns the loop, so
        // there is nothing to wait for.
        return std::nullopt;
    });
    server.add_peer_frame_handler(ww::kWindowRemove,
                                  [s](PeerId peer, const wire::Header&, wire::Reader& r) {
                                      std::uint32_t hwnd = r.u32();
                                      if (!r.done())
                                          return false;
                                      std::vector<Delivery> out;
                                      registry().remove(peer, hwnd, out);
                                      deliver(*s, out);
                                      return true;
                                  });
    server.add_peer_frame_handler(ww::kWindowList,
                                  [s](PeerId peer, const wire::Header& h, wire::Reader& r) {
                                      if (!r.done())
                                          return false;
                                      wire::Writer w = reply_to(h);
                                      // The count goes first so that the receiver knows how many
                                      // handles to read: three windows give the number 3 and then
                                      // three handles. Nothing changes the registry between the
                                      // count and the loop, so the two agree.
                                      const auto& order = registry().order();
                                      w.u32(std::uint32_t(order.size()));
                                      for (std::uint32_t hwnd : order)
                                          w.u32(hwnd);
                                      s->send_to(peer, w.finish());
                                      return true;
                                  });
    server.add_peer_frame_handler(ww::kWindowInfo,
                                  [s](PeerId peer, const wire::Header& h, wire::Reader& r) {
                                      std::uint32_t hwnd = r.u32();
                                      if (!r.done())
                                          return false;
                                      wire::Writer w = reply_to(h);
                                      // The first byte tells whether anything follows. A known
                                      // handle gives 1, the process id and the window's details;
                                      // an unknown one gives a lone 0, so the receiver must read
                                      // that byte before the rest.
                                      if (const WindowEntry* e = registry().find(hwnd)) {
                                          w.u8(1).u32(std::uint32_t(e->pid));
                                          ww::write_info(w, e->info);
                                      } else {
                                          w.u8(0);
                                      }
                                      s->send_to(peer, w.finish());
                                      return true;
                                  });
    server.add_peer_frame_handler(ww::kWindowPlace,
                                  [](PeerId, const wire::Header&, wire::Reader& r) {
                                      std::uint32_t hwnd = r.u32();
                                      std::uint32_t after = r.u32();
                                      if (!r.done())
                                          return false;
                                      // Neither the peer nor a result takes part here: the handle
                                      // and the one it goes after are passed on as they came, and
                                      // nothing is answered.
                                      registry().place(hwnd, after);
                                      return true;
                                  });
    server.add_peer_frame_handler(ww::kWindowForeground,
                                  [s](PeerId peer, const wire::Header& h, wire::Reader& r) {
                                      if (!r.done())
                                          return false;
                                      wire::Writer w = reply_to(h);
                                      w.u32(registry().foreground());
                                      s->send_to(peer, w.finish());
                                      return true;
                                  });
    server.add_peer_frame_handler(ww::kWindowSetForeground,
                                  [s](PeerId peer, const wire::Header& h, wire::Reader& r) {
                                      std::uint32_t hwnd = r.u32();
                                      if (!r.done())
                                          return false;
                                      std::vector<Delivery> out;
                                      // The asker gets its answer before the deliveries of the
                                      // change go out. Posting and showing do it the other way
                                      // round.
                                      bool ok = registry().set_foreground(peer, hwnd, out);
                                      wire::Writer w = reply_to(h);
                                      w.u8(ok ? 1 : 0);
                                      s->send_to(peer, w.finish());
                                      deliver(*s, out);
                                      return true;
                                  });
    server.add_peer_frame_handler(
        ww::kMessagePost, [s](PeerId peer, const wire::Header& h, wire::Reader& r) {
            std::uint32_t hwnd = r.u32();
            std::uint32_t message = r.u32();
            std::uint64_t wparam = r.u64();
            std::uint64_t lparam = r.u64();
            if (!r.done())
                return false;
            std::vector<Delivery> out;
            // The deliveries are sent whatever the result, and the result only decides the 1 or 0
            // in the answer.
            bool ok = registry().relay_post(hwnd, message, wparam, lparam, out);
            // The message leaves before the poster hears back, so its
            // next post comes after it.
            deliver(*s, out);
            wire::Writer w = reply_to(h);
            w.u8(ok ? 1 : 0);
            s->send_to(peer, w.finish());
            return true;
        });
    server.add_peer_frame_handler(
        ww::kMessageSend, [s](PeerId peer, const wire::Header&, wire::Reader& r) {
            // The call number is chosen by the sender and handed on to the registry. Unlike a
            // post, this handler writes no answer of its own; whatever the registry queues, for
            // whichever peer, leaves through deliver().
            std::uint32_t call = r.u32();
            std::uint32_t hwnd = r.u32();
            std::uint32_t message = r.u32();
            std::uint64_t wparam = r.u64();
            std::uint64_t lparam = r.u64();
            std::uint32_t count = r.u32();
            // Tested before the buffer is made, because the count comes from the frame: 0xFFFFFFFF
            // would otherwise ask for nearly 4 GiB. Here ok() is used and not done(), as the data
            // bytes are still unread. A count equal to the limit passes.
            if (!r.ok() || count > ww::kMaxCopyData)
                return false;
            std::vector<std::uint8_t> data(count);
            for (auto& b : data)
                b = r.u8();
            // The count must match the bytes that follow. With a count of 8, five bytes run short
            // and ten leave two over; both are refused before the registry sees the message.
            if (!r.done())
                return false;
            std::vector<Delivery> out;
            registry().send(peer, call, hwnd, message, wparam, lparam, data, out);
            deliver(*s, out);
            return true;
        });
    server.add_peer_frame_handler(ww::kMessageReply,
                                  [s](PeerId peer, const wire::Header&, wire::Reader& r) {
                                      std::uint32_t delivery = r.u32();
                                      bool handled = r.u8() != 0;
                                      std::uint64_t result = r.u64();
                                      if (!r.done())
                                          return false;
                                      std::vector<Delivery> out;
                                      // The peer is passed with the delivery number, so the
                                      // registry can tell who is answering which message. The
                                      // result is paired with a flag that says whether the message
                                      // was handled at all. What this queues is sent on at once.
                                      registry().reply(peer, delivery, handled, result, out);
                                      deliver(*s, out);
                                      return true;
                                  });
    server.add_peer_frame_handler(ww::kWindowShow,
                                  [s](PeerId peer, const wire::Header& h, wire::Reader& r) {
                                      std::uint32_t hwnd = r.u32();
                                      std::uint32_t command = r.u32();
                                      if (!r.done())
                                          return false;
                                      std::vector<Delivery> out;
                                      bool ok = registry().show(hwnd, command, out);
                                      // The deliveries leave before the asker's answer, as with a
                                      // post, so they are already sent when the asker learns the
                                      // outcome.
                                      deliver(*s, out);
                                      wire::Writer w = reply_to(h);
                                      w.u8(ok ? 1 : 0);
                                      s->send_to(peer, w.finish());
                                      return true;
                                  });
}

} // namespace device
