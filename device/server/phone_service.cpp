/*
 * Connects the phone line to the programs that talk to the server. Request handlers decode a
 * program's message, find the service through one process-wide pointer and answer with a result
 * code. Open lines are kept by handle together with the peer that owns them, and they go when that
 * peer closes them or disappears. Events made by the line are passed to `deliver`, which writes
 * one message for each open line that may hear them. The number of active calls is written to the
 * registry at start, after a successful dial and after each delivery.
 */
#include "device/server/phone_service.h"

#include "device/server/control_verbs.h"
#include "device/server/device_log.h"
#include "device/server/phone_verbs.h"
#include "device/server/server.h"

#include "platform/registry.h"
#include "platform/src/tapi/phone_wire.h"
#include "platform/tapi.h"

#include <cstdlib>

namespace device {
namespace {

namespace wire = platform::wire;
namespace phone_wire = platform::tapi::phone_wire;

// The handlers are plain functions without a context argument, so they reach the service through
// this pointer. It is null before the constructor and after the destructor, and each handler tests
// for that.
PhoneService* g_current = nullptr;

// The device has one line.
constexpr std::uint32_t kLineCount = 1;

bool answer_initialize(const std::string&, wire::Reader& request, wire::Writer& reply, int&) {
    if (!request.done())
        return false;
    PhoneService* phone = PhoneService::current();
    const bool available = phone && phone->line().telephony();
    // Without telephony the reply still has both fields: an error and a count of 0.
    reply.u32(std::uint32_t(available ? 0 : LINEERR_NODRIVER)).u32(available ? kLineCount : 0);
    return true;
}

bool answer_open(const std::string&, wire::Reader& request, wire::Writer& reply, int&) {
    const std::uint32_t device_id = request.u32();
    const std::uint32_t privileges = request.u32();
    request.u32(); // media modes, checked by the program's side
    if (!request.done())
        return false;
    PhoneService* phone = PhoneService::current();
    std::uint32_t handle = 0;
    std::int32_t result = LINEERR_NODRIVER;
    // With one line the only valid device id is 0. The handle in the reply stays 0 unless the line
    // was opened.
    if (phone && device_id >= kLineCount)
        result = LINEERR_BADDEVICEID;
    else if (phone)
        result = phone->open_line(phone->server().current_peer(), privileges, handle);
    reply.u32(std::uint32_t(result)).u32(handle);
    return true;
}

bool answer_close(const std::string&, wire::Reader& request, wire::Writer& reply, int&) {
    const std::uint32_t handle = request.u32();
    if (!request.done())
        return false;
    PhoneService* phone = PhoneService::current();
    std::int32_t result =
        phone ? phone->close_line(phone->server().current_peer(), handle) : LINEERR_INVALLINEHANDLE;
    reply.u32(std::uint32_t(result));
    return true;
}

bool answer_make_call(const std::string& program, wire::Reader& request, wire::Writer& reply,
                      int&) {
    std::u16string number = request.text16(phone_wire::kMaxNumber);
    if (!request.done())
        return false;
    PhoneService* phone = PhoneService::current();
    std::int32_t result = phone ? phone->make_call(number) : ERROR_NOT_SUPPORTED;
    // Refused calls are logged too, with their code; a placed call is logged without one.
    if (phone)
        phone->log().line(program + " calls " + utf8(number) +
                          (result == 0 ? "" : ": refused (" + std::to_string(result) + ")"));
    reply.u32(std::uint32_t(result));
    return true;
}

void on_peer_gone(PeerId peer) {
    if (PhoneService* phone = PhoneService::current())
        phone->peer_gone(peer);
}

} // namespace

PhoneService::PhoneService(Server& server, DeviceLog& log, bool telephony)
    : server_(server), log_(log), line_(telephony) {
    // The platform's registry and contacts store are this device root's.
    setenv("TALKMESH_DEVICE", server.config().root.c_str(), 1);
    g_current = this;
    server.add_request_handler(phone_wire::kLineInitialize, &answer_initialize);
    server.add_request_handler(phone_wire::kLineOpen, &answer_open);
    server.add_request_handler(phone_wire::kLineClose, &answer_close);
    server.add_request_handler(phone_wire::kPhoneMakeCall, &answer_make_call);
    server.add_peer_gone_hook(&on_peer_gone);
    // A count left by a device that ended during a call is stale.
    publish_call_count();
}

PhoneService::~PhoneService() {
    // Clears the pointer only if it still names this service, so a newer one is not unhooked.
    if (g_current == this)
        g_current = nullptr;
}

PhoneService* PhoneService::current() {
    return g_current;
}

std::int32_t PhoneService::open_line(PeerId peer, std::uint32_t privileges, std::uint32_t& handle) {
    if (!line_.telephony())
        return LINEERR_NODRIVER;
    // Handles start again at 1 after 0x7FFFFFFF, which also keeps 0 from being given out. The loop
    // below then steps over those still open: with 1 and 2 in use, the program gets 3.
    if (next_handle_ == 0 || next_handle_ >= 0x80000000u)
        next_handle_ = 1;
    while (open_.count(next_handle_))
        ++next_handle_;
    handle = next_handle_++;
    open_[handle] = OpenLine{peer, privileges};
    return 0;
}

std::int32_t PhoneService::close_line(PeerId peer, std::uint32_t handle) {
    auto it = open_.find(handle);
    // A handle that belongs to another peer gets the same answer as an unknown one, so a program
    // can close only its own lines.
    if (it == open_.end() || it->second.peer != peer)
        return LINEERR_INVALLINEHANDLE;
    open_.erase(it);
    return 0;
}

std::int32_t PhoneService::make_call(const std::u16string& number) {
    std::int32_t result = line_.dial(number);
    // A refused dial leaves the line as it was, so the count needs no update.
    if (result == 0)
        publish_call_count();
    return result;
}

void PhoneService::peer_gone(PeerId peer) {
    // `erase` returns the entry after the removed one, which keeps the walk valid while it
    // deletes.
    for (auto it = open_.begin(); it != open_.end();)
        it = it->second.peer == peer ? open_.erase(it) : std::next(it);
}

void PhoneService::deliver(const std::vector<LineEvent>& events) {
    // Sending may drop a program that does not read, which closes its lines: walk a copy.
    const std::map<std::uint32_t, OpenLine> lines = open_;
    for (const LineEvent& e : events) {
        for (const auto& [handle, open] : lines) {
            // A line opened without privileges only places calls: it hears of none.
            if (!e.on_line && open.privileges == LINECALLPRIVILEGE_NONE)
                continue;
            std::uint32_t param3 = e.param3;
            // The line reports these two events with owner privilege. Each program must see the
            // privilege it opened its own line with, so the value is replaced for each handle.
            if (e.message == LINE_APPNEWCALL ||
                (e.message == LINE_CALLSTATE && e.param1 == LINECALLSTATE_OFFERING))
                param3 = open.privileges;
            wire::Writer w(phone_wire::kLineEvent, 0);
            w.u32(handle).u32(e.message);
            // Events about the line carry 0 here; LINE_APPNEWCALL, which is one of them, names its
            // call in the second parameter.
            w.u32(e.on_line ? 0 : e.call.id);
            w.u32(e.param1).u32(e.param2).u32(param3);
            w.u32(e.call.incoming ? LINECALLORIGIN_INBOUND : LINECALLORIGIN_OUTBOUND);
            w.u32(e.call.withheld ? LINECALLPARTYID_BLOCKED : LINECALLPARTYID_ADDRESS);
            w.text16(e.call.number);
            w.u32(e.call.states);
            server_.send_to(open.peer, w.finish());
        }
    }
    // Runs even when there are no events, which is how hanging up an outgoing call brings the
    // count back to 0.
    publish_call_count();
}

void PhoneService::publish_call_count() {
    const DWORD count = line_.active_calls();
    HKEY key = nullptr;
    LONG error = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", 0, nullptr, 0,
                                 KEY_WRITE, nullptr, &key, nullptr);
    if (error == ERROR_SUCCESS) {
        error = RegSetValueExW(key, u"Active Call Count", 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&count), sizeof count);
        RegCloseKey(key);
    }
    // Covers a failure to open the key as well as to write the value. It is only logged: the call
    // itself goes on.
    if (error != ERROR_SUCCESS)
        log_.line("cannot write the active call count: error " + std::to_string(error));
}

} // namespace device
