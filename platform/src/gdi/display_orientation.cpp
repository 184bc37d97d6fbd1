// ChangeDisplaySettingsEx of "coredll.dll": the display's orientation, read from the device and
// turned by it. The entry point is found by name like the handheld's; the other optional core
// functions ("AllKeys", "SetKMode") are not offered.
#include "../device_client/device_link.h"
#include "../device_client/device_lost.h"
#include "../library/builtin_libraries.h"
#include "../shell/program_wire.h"

#include "platform/display_settings.h"
#include "platform/kernel.h"

#include <optional>

namespace platform {
namespace {

// DMDO_* as degrees the screen is turned, and back.
std::optional<std::uint32_t> degrees_of(DWORD orientation) {
    switch (orientation) {
    case DMDO_0:
        return 0;
    case DMDO_90:
        return 90;
    case DMDO_180:
        return 180;
    case DMDO_270:
        return 270;
    default:
        return std::nullopt;
    }
}

DWORD orientation_of(std::uint32_t degrees) {
    switch (degrees) {
    case 90:
        return DMDO_90;
    case 180:
        return DMDO_180;
    case 270:
        return DMDO_270;
    default:
        return DMDO_0;
    }
}

// One request to the device; false without one.
template <class Fill, class Read>
bool ask(std::uint16_t type, Fill fill, Read read) {
    auto c = device::acquire_connection(false);
    if (!c)
        return false;
    wire::Writer request(type, c->next_request_id());
    fill(request);
    device::Frame reply = c->request(static_cast<wire::Type>(type), request);
    wire::Reader r = reply.reader();
    read(r);
    if (!r.done())
        device::device_lost(c->root(), "the device sent a malformed reply");
    device::release_connection();
    return true;
}

LONG change_display_settings(LPCWSTR device_name, DEVMODEW* mode, HWND, DWORD flags, LPVOID) {
    if (!mode || mode->dmSize < sizeof(DEVMODEW) || (device_name && *device_name))
        return DISP_CHANGE_BADPARAM;
    if (flags == CDS_TEST) {
        if (mode->dmFields == DM_DISPLAYQUERYORIENTATION) {
            // The turns the display takes besides DMDO_0.
            mode->dmDisplayOrientation = DMDO_90 | DMDO_180 | DMDO_270;
            return DISP_CHANGE_SUCCESSFUL;
        }
        if (mode->dmFields != DM_DISPLAYORIENTATION)
            return DISP_CHANGE_BADMODE;
        std::uint32_t degrees = 0;
        if (!ask(
                program_wire::kDisplayOrientation, [](wire::Writer&) {},
                [&](wire::Reader& r) { degrees = r.u32(); }))
            return DISP_CHANGE_FAILED;
        mode->dmDisplayOrientation = orientation_of(degrees);
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (flags != 0 && flags != CDS_RESET)
        return DISP_CHANGE_BADFLAGS;
    if (mode->dmFields != DM_DISPLAYORIENTATION)
        return DISP_CHANGE_BADMODE;
    const std::optional<std::uint32_t> degrees = degrees_of(mode->dmDisplayOrientation);
    if (!degrees)
        return DISP_CHANGE_BADMODE;
    std::uint32_t error = 1;
    if (!ask(
            program_wire::kDisplayRotate, [&](wire::Writer& w) { w.u32(*degrees); },
            [&](wire::Reader& r) { error = r.u32(); }))
        return DISP_CHANGE_FAILED;
    return error == 0 ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
}

[[maybe_unused]] const bool registered = library::register_builtin_export(
    u"coredll.dll", "ChangeDisplaySettingsEx",
    reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&change_display_settings)));

} // namespace
} // namespace platform
