/*
 * Keeps one clipboard for the device's programs, with data stored by format number, and answers
 * their requests on it. A program that opens it becomes the holder; emptying, setting, getting and
 * closing succeed only for that holder. Each handler refuses a malformed request with false before
 * it changes the state, while a breach of the rules gets a proper reply with an error code. The
 * state has no lock, so the handlers and the hook must not run at the same time.
 */
#include "device/server/clipboard_service.h"

#include "device/server/server.h"

#include "platform/errors.h"
#include "platform/src/clipboard/clipboard_wire.h"

#include <map>
#include <string>

namespace device {
namespace {

namespace wire = platform::wire;
namespace cw = platform::clipboard_wire;

struct Clipboard {
    Server* server = nullptr;
    // 0 while nobody has the clipboard open, so 0 must not be a real peer's id.
    PeerId holder = 0;
    std::map<std::uint32_t, std::string> formats;
};

Clipboard g_clipboard;

PeerId asking() {
    return g_clipboard.server ? g_clipboard.server->current_peer() : 0;
}

// 0 when the asking program holds the clipboard open.
std::uint32_t holder_error() {
    // Without the test for 0, a request with no known peer would match a clipboard nobody holds,
    // both being 0.
    return g_clipboard.holder != 0 && g_clipboard.holder == asking() ? 0 : ERROR_CLIPBOARD_NOT_OPEN;
}

bool answer_open(const std::string&, wire::Reader& request, wire::Writer& reply, int&) {
    if (!request.done())
        return false;
    std::uint32_t error = 0;
    // Opening again as the holder succeeds without being counted, so a single close releases it.
    if (g_clipboard.holder == 0)
        g_clipboard.holder = asking();
    else if (g_clipboard.holder != asking())
        error = ERROR_ACCESS_DENIED;
    reply.u32(error);
    return true;
}

bool answer_close(const std::string&, wire::Reader& request, wire::Writer& reply, int&) {
    if (!request.done())
        return false;
    const std::uint32_t error = holder_error();
    if (error == 0)
        g_clipboard.holder = 0;
    reply.u32(error);
    return true;
}

bool answer_empty(const std::string&, wire::Reader& request, wire::Writer& reply, int&) {
    if (!request.done())
        return false;
    const std::uint32_t error = holder_error();
    if (error == 0)
        g_clipboard.formats.clear();
    reply.u32(error);
    return true;
}

bool answer_set(const std::string&, wire::Reader& request, wire::Writer& reply, int&) {
    const std::uint32_t format = request.u32();
    std::string data = request.text8(cw::kMaxData);
    if (!request.done())
        return false;
    std::uint32_t error = holder_error();
    if (error == 0 && !cw::known_format(format))
        error = ERROR_INVALID_PARAMETER;
    if (error == 0)
        g_clipboard.formats[format] = std::move(data);
    reply.u32(error);
    return true;
}

bool answer_get(const std::string&, wire::Reader& request, wire::Writer& reply, int&) {
    const std::uint32_t format = request.u32();
    if (!request.done())
        return false;
    const std::uint32_t error = holder_error();
    auto found = g_clipboard.formats.find(format);
    // A format that is not there is no error: the holder gets error 0 with a flag of 0, which
    // tells it from a format stored with empty data.
    const bool present = error == 0 && found != g_clipboard.formats.end();
    reply.u32(error).u8(present ? 1 : 0).text8(present ? found->second : std::string());
    return true;
}

void on_peer_gone(PeerId peer) {
    // Only the hold ends; the data stays. Without this, a program that ended with the clipboard
    // open would shut out the others.
    if (g_clipboard.holder == peer)
        g_clipboard.holder = 0;
}

} // namespace

void add_clipboard_service(Server& server) {
    g_clipboard.server = &server;
    server.add_request_handler(cw::kClipboardOpen, &answer_open);
    server.add_request_handler(cw::kClipboardClose, &answer_close);
    server.add_request_handler(cw::kClipboardEmpty, &answer_empty);
    server.add_request_handler(cw::kClipboardSet, &answer_set);
    server.add_request_handler(cw::kClipboardGet, &answer_get);
    server.add_peer_gone_hook(&on_peer_gone);
}

} // namespace device
