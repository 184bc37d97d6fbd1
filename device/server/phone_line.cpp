/*
 * Keeps the state of a line that carries at most one call. A ring or a dial fills the empty line,
 * a repeated ring from the same caller only raises the count, and hanging up empties it. Events
 * are appended to the caller's vector, each with a copy of the current call, so the call must be
 * set before the first report and reset after the last. Outgoing calls append no events; the list
 * of placed calls follows them instead.
 */
#include "device/server/phone_line.h"

#include "device/server/control_verbs.h"

#include "platform/errors.h"
#include "platform/phone.h"
#include "platform/tapi.h"

namespace device {
namespace {

// Most calls one device keeps in its list of placed calls.
constexpr std::size_t kMaxPlaced = 1000;

std::string caller_of(const PhoneCall& call) {
    return call.withheld ? "a withheld caller" : utf8(call.number);
}

} // namespace

bool PhoneLine::ring(const std::optional<std::u16string>& number, std::vector<LineEvent>& events,
                     std::string& error) {
    if (!telephony_) {
        error = "the device has no telephony";
        return false;
    }
    // No number and an empty number mean the same, so two withheld rings count as one caller.
    const bool withheld = !number || number->empty();
    if (call_) {
        // An outgoing call never matches, even when it was dialled to the ringing number.
        const bool same = call_->incoming && call_->withheld == withheld &&
                          (withheld || call_->number == *number);
        if (!same) {
            error = "the line is busy with a call " +
                    std::string(call_->incoming ? "from " : "to ") + caller_of(*call_);
            return false;
        }
        ++call_->rings;
        report(events, true, LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING, 0, call_->rings);
        return true;
    }
    PhoneCall call;
    call.id = next_call_++;
    call.incoming = true;
    call.withheld = withheld;
    call.number = withheld ? std::u16string() : *number;
    call.rings = 1;
    call.states = LINECALLSTATE_OFFERING;
    call_ = call;
    report(events, true, LINE_APPNEWCALL, 0, call.id, LINECALLPRIVILEGE_OWNER);
    report(events, false, LINE_CALLSTATE, LINECALLSTATE_OFFERING, 0, LINECALLPRIVILEGE_OWNER);
    report(events, true, LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING, 0, 1);
    // The network tells the caller's identity after the first ring.
    report(events, false, LINE_CALLINFO, LINECALLINFOSTATE_CALLERID, 0, 0);
    return true;
}

bool PhoneLine::hang_up(std::vector<LineEvent>& events, std::string& error) {
    if (!call_) {
        error = "there is no call to hang up";
        return false;
    }
    if (call_->incoming) {
        // States are added, not replaced: the first event shows the call as disconnected, the
        // second as disconnected and idle.
        call_->states |= LINECALLSTATE_DISCONNECTED;
        report(events, false, LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL,
               0);
        call_->states |= LINECALLSTATE_IDLE;
        report(events, false, LINE_CALLSTATE, LINECALLSTATE_IDLE, 0, 0);
    } else {
        for (PlacedCall& placed : placed_)
            if (placed.id == call_->id)
                placed.ended = true;
    }
    call_.reset();
    return true;
}

std::int32_t PhoneLine::dial(const std::u16string& number) {
    if (!telephony_)
        return ERROR_NOT_SUPPORTED;
    if (call_)
        return ERROR_BUSY;
    PhoneCall call;
    call.id = next_call_++;
    call.incoming = false;
    call.number = number;
    call.states = LINECALLSTATE_DIALING;
    call_ = call;
    // At the limit the oldest entry makes room, so call 1001 pushes out the first.
    if (placed_.size() >= kMaxPlaced)
        placed_.erase(placed_.begin());
    placed_.push_back({call.id, number, false});
    return 0;
}

} // namespace device
