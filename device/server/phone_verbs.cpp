/*
 * Turns control commands into operations on the phone line and registers them with the contacts
 * command. Ringing and hanging up follow one path: check the arguments, let the line change its
 * state and collect events, then hand those to the service for delivery. A command returns 2 for
 * wrong arguments, 1 when the line refuses and 0 on success.
 */
#include "device/server/phone_verbs.h"

#include "device/server/control_verbs.h"
#include "device/server/phone_service.h"

#include <optional>
#include <string>
#include <vector>

namespace device {

namespace {

int verb_ring(Server&, const std::vector<std::string>& args, std::string& out) {
    PhoneService* phone = PhoneService::current();
    if (args.size() != 2 || args[1].empty()) {
        out = "usage: ring NUMBER | ring --withheld\n";
        return 2;
    }
    // Left without a value for a withheld caller, which is how the line tells it from a number.
    std::optional<std::u16string> number;
    if (args[1] != "--withheld")
        number = utf16(args[1]);
    std::vector<LineEvent> events;
    std::string error;
    if (!phone || !phone->line().ring(number, events, error)) {
        out = (phone ? error : "the device has no phone") + "\n";
        return 1;
    }
    phone->deliver(events);
    // After a successful ring the line holds a call, so this access is valid. The first ring
    // answers "ring 1", the next from the same caller "ring 2".
    out = "ring " + std::to_string(phone->line().call()->rings) + "\n";
    return 0;
}

int verb_hangup(Server&, const std::vector<std::string>& args, std::string& out) {
    PhoneService* phone = PhoneService::current();
    if (args.size() != 1) {
        out = "hangup takes no arguments\n";
        return 2;
    }
    std::vector<LineEvent> events;
    std::string error;
    if (!phone || !phone->line().hang_up(events, error)) {
        out = (phone ? error : "the device has no phone") + "\n";
        return 1;
    }
    // Needed even when `events` is empty, as for an outgoing call, because delivery also updates
    // the published call count.
    phone->deliver(events);
    out = "hung up\n";
    return 0;
}

int verb_calls(Server&, const std::vector<std::string>& args, std::string& out) {
    PhoneService* phone = PhoneService::current();
    if (args.size() != 1) {
        out = "calls takes no arguments\n";
        return 2;
    }
    // Without a phone the list is empty and the command still succeeds, unlike ring and hangup.
    if (!phone)
        return 0;
    for (const PlacedCall& call : phone->line().placed())
        out += utf8(call.number) + (call.ended ? "\tended\n" : "\tactive\n");
    return 0;
}

} // namespace

void add_phone_verbs() {
    add_control_verb({"ring", "NUMBER|--withheld",
                      "ring the phone line with a caller's number, or with a withheld one",
                      verb_ring});
    add_control_verb({"hangup", "", "end the call on the phone line", verb_hangup});
    add_control_verb({"calls", "", "list the calls programs placed", verb_calls});
    add_control_verb({"contacts", "add [--id N] [--first T] ... | list | remove ID",
                      "add, list or remove the device's contacts", verb_contacts});
}

} // namespace device
