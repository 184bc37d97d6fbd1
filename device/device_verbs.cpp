/*
 * Joins the verb registrations of the device's services in one call. devicectl uses it for help
 * without a device, so a group missing here is missing there.
 */
#include "device/device_verbs.h"

#include "device/audio_verbs.h"
#include "device/phone_verbs.h"
#include "device/power_service.h"
#include "device/program_service.h"
#include "device/screen_service.h"
#include "device/shell_service.h"
#include "device/touch_panel.h"
#include "device/window_service.h"

namespace device {

void add_device_verbs() {
    add_audio_verbs();
    add_window_verbs();
    add_phone_verbs();
    add_power_verbs();
    add_program_verbs();
    add_screen_verbs();
    add_shell_verbs();
    add_touch_verbs();
}

} // namespace device
