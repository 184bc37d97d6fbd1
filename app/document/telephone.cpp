/*
 * Registers the program with the telephony interface (TAPI) and turns its line messages into calls
 * of on_caller_number. The Telephone makes one TelephoneLine per device, and a line opens itself
 * if its device carries voice, giving its own address as the callback instance. A message then
 * runs from LineCallbackFunc through that address to on_message and on_caller_id, which reads the
 * number and passes it to the owner. The lines must be closed before the application handle is
 * shut down.
 */
#include "app/document/telephone.h"

#include "app/document/line_buffer.h"

#include "foundation/log.h"

#include "platform/library.h"

#include <cstdint>

namespace {

// TAPI keeps the major version in the high word and the minor in the low one, so the lines
// negotiate between 2.0 and 2.2.
constexpr DWORD kLowVersion = 0x20000;
constexpr DWORD kHighVersion = 0x20002;
constexpr char16_t kAppName[] = u"Answering";

long address_of(const void* p) {
    return long(reinterpret_cast<std::intptr_t>(p));
}

} // namespace

Telephone::Telephone() : api_version_(kHighVersion) {
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof params;
    params.dwNeededSize = sizeof params;
    params.dwUsedSize = 0;
    params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
    if (lineInitializeEx(&app_handle_, GetModuleHandleW(nullptr), &LineCallbackFunc, kAppName,
                         &device_count_, &api_version_, &params) != 0) {
        // With both values zero the loop below adds no lines and the destructor skips the
        // shutdown, so a failed start leaves a usable object.
        app_handle_ = 0;
        device_count_ = 0;
    }
    os::log_stream() << "Telephone: num_dev=" << unsigned(device_count_)
                     << " handle=" << unsigned(app_handle_) << "\n";
    // A device that cannot be opened still gets its entry, so the index in lines_ equals the
    // device id. The unique_ptr keeps each line at a fixed address while the vector grows, which
    // the callback instance depends on.
    for (DWORD device = 0; device < device_count_; ++device)
        lines_.push_back(std::make_unique<TelephoneLine>(this, device));
}

Telephone::~Telephone() {
    os::log_stream() << "~Telephone: handle=" << unsigned(app_handle_) << "\n";
    if (app_handle_) {
        // Left to the member's own destruction, the lines would call lineClose after lineShutdown
        // had already ended their handles.
        lines_.clear();
        lineShutdown(app_handle_);
    }
}

TelephoneLine::TelephoneLine(Telephone* owner, DWORD device) : owner_(owner) {
    DWORD version = 0;
    LINEEXTENSIONID extension{};
    const LONG negotiated = lineNegotiateAPIVersion(owner->app_handle(), device, kLowVersion,
                                                    kHighVersion, &version, &extension);
    os::log_stream() << "TelephoneLine: this=" << address_of(this)
                     << " device id = " << unsigned(device) << " version = " << unsigned(version)
                     << "\n";
    // Each early return in this constructor leaves line_ at 0: the object exists but receives no
    // messages, and its destructor closes nothing.
    if (negotiated != 0)
        return;
    LineBuffer caps;
    const LONG read = read_line_structure(caps, [&](BYTE* buffer) {
        return lineGetDevCaps(owner->app_handle(), device, version, 0,
                              reinterpret_cast<LPLINEDEVCAPS>(buffer));
    });
    // The fixed part is enough here: only the media modes are read.
    const LINEDEVCAPS* info = caps.as<LINEDEVCAPS>();
    // A too-small buffer is tolerated, so dwUsedSize has to prove that the fixed part was filled
    // before the media modes are read.
    if ((read != 0 && read != LINEERR_STRUCTURETOOSMALL) || !info ||
        info->dwUsedSize < sizeof(LINEDEVCAPS))
        return;
    os::log_stream() << "TelephoneLine: caps = " << unsigned(info->dwMediaModes) << "\n";
    if (!(info->dwMediaModes & LINEMEDIAMODE_INTERACTIVEVOICE))
        return;
    // The address passed here comes back as the instance of each message, so the object must stay
    // in place until lineClose.
    const LONG opened =
        lineOpen(owner->app_handle(), device, &line_, version, 0, reinterpret_cast<DWORD_PTR>(this),
                 LINECALLPRIVILEGE_OWNER, LINEMEDIAMODE_INTERACTIVEVOICE, nullptr);
    if (opened != 0)
        line_ = 0;
    os::log_stream() << "TelephoneLine: line open = " << long(opened) << "\n";
}

TelephoneLine::~TelephoneLine() {
    os::log_stream() << "~TelephoneLine: this=" << address_of(this) << "\n";
    if (line_)
        lineClose(line_);
}

void TelephoneLine::on_message(DWORD device, DWORD message, DWORD_PTR param1, DWORD_PTR,
                               DWORD_PTR param3) {
    auto& log = os::log_stream();
    // The first argument changes meaning with the message: for LINE_CALLINFO it is the call's
    // handle. param1 is a set of flags for LINE_CALLINFO and LINE_LINEDEVSTATE, hence the masks,
    // but a single value for LINE_CALLSTATE, hence the comparison.
    switch (message) {
    case LINE_CALLINFO:
        log << "LINE_CALLSTATE = " << unsigned(param1) << " \n";
        if (param1 & LINECALLINFOSTATE_CALLERID) {
            log << "LINE_CALLSTATE 1\n";
            on_caller_id(HCALL(device));
        }
        break;
    case LINE_CALLSTATE:
        log << "LINE_CALLSTATE \n";
        if (param1 == LINECALLSTATE_DISCONNECTED) {
            call_ = 0;
            ring_count_ = 0;
        }
        break;
    case LINE_LINEDEVSTATE:
        log << "LINE_LINEDEVSTATE \n";
        if (param1 & LINEDEVSTATE_RINGING) {
            log << "LINEDEVSTATE_RINGING \n";
            ring_count_ = DWORD(param3);
            log << "LINEDEVSTATE_RINGING" << unsigned(ring_count_) << " \n";
        }
        break;
    default:
        break;
    }
}

void TelephoneLine::on_caller_id(HCALL call) {
    auto& log = os::log_stream();
    LineBuffer info;
    const LONG read = read_line_structure(info, [&](BYTE* buffer) {
        return lineGetCallInfo(call, reinterpret_cast<LPLINECALLINFO>(buffer));
    });
    const LINECALLINFO* fixed = info.as<LINECALLINFO>();
    // Unlike the device capabilities, a partial read is refused here, because the caller's number
    // lies in the variable part behind the fixed fields.
    if (read != 0 || !fixed) {
        log << "LINE_CALLSTATE no call info = " << long(read) << " \n";
        return;
    }
    log << "LINE_CALLSTATE size = " << unsigned(fixed->dwCallerIDSize) << " \n";
    const std::optional<std::u16string> number = caller_id_number(info);
    if (!number) {
        log << "LINE_CALLSTATE bad caller id \n";
        return;
    }
    // Set before the owner is told, so that line.call() already gives this call inside
    // on_caller_number.
    call_ = call;
    owner_->on_caller_number(*this, *number);
    log << "LINE_CALLSTATE id = " << *number << " \n";
}

void LineCallbackFunc(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                      DWORD_PTR param2, DWORD_PTR param3) {
    auto& log = os::log_stream();
    log << "LineCallbackFunc: hDevice=" << unsigned(device) << " dwMsg=" << unsigned(message)
        << " dwCallbackInstance=" << long(instance) << " dwParam1=" << long(param1)
        << " dwParam2=" << long(param2) << " dwParam3=" << long(param3) << "\n";
    log << "LineCallbackFunc2\n";
    // Messages that carry no instance belong to no opened line and are only logged.
    if (auto* line = reinterpret_cast<TelephoneLine*>(instance))
        line->on_message(device, message, param1, param2, param3);
    log << "LineCallbackFunc3\n";
}
