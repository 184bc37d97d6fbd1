// "PhoneMakeCall" of the system library "phone.dll": the device places the call on its line.
#include "../device_client/device_link.h"
#include "../device_client/device_lost.h"
#include "../library/builtin_libraries.h"
#include "phone_wire.h"

#include "platform/kernel.h"
#include "platform/phone.h"

#include <string>

namespace platform::tapi {
namespace {

namespace wire = platform::wire;

LONG phone_make_call(PHONEMAKECALLINFO* info) {
    // The size must match exactly, so a structure of another layout is refused before its address
    // pointer is read. A missing or empty number is refused as well.
    if (!info || info->cbSize != sizeof(PHONEMAKECALLINFO) || !info->pszDestAddress ||
        !*info->pszDestAddress)
        return ERROR_INVALID_PARAMETER;
    std::u16string number = info->pszDestAddress;
    // Counts UTF-16 units without the terminating zero: 256 still pass, 257 do not.
    if (number.size() > phone_wire::kMaxNumber)
        return ERROR_INVALID_PARAMETER;
    auto c = platform::device::acquire_connection();
    if (!c)
        return ERROR_NOT_READY;
    const auto type = static_cast<wire::Type>(phone_wire::kPhoneMakeCall);
    wire::Writer request(type, c->next_request_id());
    request.text16(number);
    platform::device::Frame reply = c->request(type, request);
    wire::Reader r = reply.reader();
    // The device's result is returned as it is, with 0 meaning that the call is placed.
    const LONG result = LONG(r.u32());
    if (!r.done())
        platform::device::device_lost(c->root(), "the device sent a malformed reply");
    // The connection is needed for this one exchange, so it is given back whatever the result.
    platform::device::release_connection();
    return result;
}

// The constant exists for its initialiser: registering the export is a side effect of static
// initialisation, so nothing has to call this code.
const bool registered = platform::library::register_builtin_export(
    u"phone.dll", "PhoneMakeCall",
    reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&phone_make_call)));

} // namespace
} // namespace platform::tapi
