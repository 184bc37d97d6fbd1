// The clipboard calls. The device keeps the clipboard when one answers; a process without a
// device keeps one of its own. While this process holds the clipboard open it keeps a use of the
// device's connection, so the device sees it as the holder until it closes or ends.
#include "../device_client/device_link.h"
#include "../device_client/device_lost.h"
#include "clipboard_wire.h"

#include "platform/clipboard.h"
#include "platform/errors.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform::clipboard {
namespace {

namespace wire = platform::wire;
namespace cw = platform::clipboard_wire;

// What one request yields. The default error of 0 lets the process's own clipboard report success
// without setting it, and `present` and `data` carry meaning only for a get.
struct Answer {
    std::uint32_t error = 0;
    bool present = false;
    std::string data;
};

// One request on the connection the open clipboard holds.
Answer ask(device::Connection& c, std::uint16_t type, std::uint32_t format = 0,
           const std::string* data = nullptr) {
    wire::Writer request(type, c.next_request_id());
    // Open, close and empty travel without a format. For a set the format must go in before the
    // data, since the fields are read in the order they are written.
    if (type == cw::kClipboardSet || type == cw::kClipboardGet)
        request.u32(format);
    if (data)
        request.text8(*data);
    device::Frame reply = c.request(static_cast<wire::Type>(type), request);
    wire::Reader r = reply.reader();
    Answer answer;
    answer.error = r.u32();
    if (type == cw::kClipboardGet) {
        answer.present = r.u8() != 0;
        answer.data = r.text8(cw::kMaxData);
    }
    // The reader must have used up the reply exactly. If it has not, the two sides disagree about
    // the layout, and this goes to device_lost instead of being reported as a clipboard error.
    if (!r.done())
        device::device_lost(c.root(), "the device sent a malformed clipboard reply");
    return answer;
}

// Shared by the whole process; each clipboard call takes `lock` first. `own` outlives a close,
// while `connection` and `held` are given up by it.
struct State {
    std::mutex lock;
    bool open = false;
    std::shared_ptr<device::Connection> connection; // while open with a device
    std::vector<HLOCAL> held;                       // blocks given out or taken while open
    std::map<UINT, std::string> own;                // the clipboard without a device
};

State& state() {
    // Allocated and never deleted, so calls made while other static objects are being destroyed
    // still find it intact.
    static State* s = new State;
    return *s;
}

// Tries for a connection once and remembers the outcome for the life of the process. The trial use
// is given back at once, so only an open clipboard holds one.
bool device_kept() {
    static const bool kept = [] {
        if (!device::acquire_connection(false))
            return false;
        device::release_connection();
        return true;
    }();
    return kept;
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The request's error, or 0; without a device the process's own clipboard answers.
Answer request(State& s, std::uint16_t type, UINT format = 0, const std::string* data = nullptr) {
    if (s.connection)
        return ask(*s.connection, type, format, data);
    // Open and close match no branch below and so succeed with error 0. A set needs a non-null
    // `data`.
    Answer answer;
    if (type == cw::kClipboardEmpty) {
        s.own.clear();
    } else if (type == cw::kClipboardSet) {
        s.own[format] = *data;
    } else if (type == cw::kClipboardGet) {
        auto found = s.own.find(format);
        answer.present = found != s.own.end();
        if (answer.present)
            answer.data = found->second;
    }
    return answer;
}

// After this, blocks handed in through SetClipboardData or returned by GetClipboardData are gone,
// so programs may use them only until the clipboard closes.
void release_held(State& s) {
    for (HLOCAL block : s.held)
        LocalFree(block);
    s.held.clear();
}

} // namespace
} // namespace platform::clipboard

using namespace platform;
using namespace platform::clipboard;

BOOL OpenClipboard(HWND) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Opens are not counted: after two calls in this process a single CloseClipboard closes it.
    if (s.open)
        return TRUE;
    if (device_kept()) {
        std::shared_ptr<device::Connection> c = device::acquire_connection(false);
        if (!c)
            return fail(ERROR_NOT_READY);
        const Answer answer = ask(*c, cw::kClipboardOpen);
        if (answer.error != 0) {
            // `open` is still false here, so CloseClipboard would never give this use back.
            device::release_connection();
            return fail(answer.error);
        }
        s.connection = c;
    }
    s.open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open)
        return fail(ERROR_CLIPBOARD_NOT_OPEN);
    if (s.connection) {
        // The answer is ignored: the local side closes whatever the device replies. The request
        // must come before the reset, which would otherwise send it to the process's own
        // clipboard.
        request(s, cw::kClipboardClose);
        s.connection.reset();
        device::release_connection();
    }
    s.open = false;
    release_held(s);
    return TRUE;
}

BOOL EmptyClipboard() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open)
        return fail(ERROR_CLIPBOARD_NOT_OPEN);
    // Blocks in `held` stay allocated until the close, so a pointer fetched before the emptying
    // remains usable.
    const Answer answer = request(s, cw::kClipboardEmpty);
    return answer.error == 0 ? TRUE : fail(answer.error);
}

HANDLE SetClipboardData(UINT format, HANDLE block) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // A size of 0 can be a real size or a failure of LocalSize. Clearing the last error first lets
    // the check below tell them apart.
    SetLastError(0);
    const UINT size = block ? LocalSize(block) : 0;
    if (!block || GetLastError() != 0 || !cw::known_format(format)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (size > cw::kMaxData) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The handle is used directly as the address of the bytes. They are copied here, so later
    // changes to the block do not reach the clipboard.
    const std::string data(static_cast<const char*>(block), size);
    const Answer answer = request(s, cw::kClipboardSet, format, &data);
    if (answer.error != 0) {
        SetLastError(answer.error);
        return nullptr;
    }
    // Only success passes the block to the clipboard; after each failure above the caller still
    // owns it.
    s.held.push_back(block);
    return block;
}

HANDLE GetClipboardData(UINT format) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    const Answer answer = request(s, cw::kClipboardGet, format);
    if (answer.error != 0 || !answer.present) {
        SetLastError(answer.error != 0 ? answer.error : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Each get makes a fresh block owned by the clipboard, so the caller must not free it.
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, UINT(answer.data.size()));
    if (!block)
        return nullptr;
    std::memcpy(block, answer.data.data(), answer.data.size());
    s.held.push_back(block);
    return block;
}
