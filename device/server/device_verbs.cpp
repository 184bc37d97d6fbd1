/*
 * Brings the services' verbs together by calling one function per service, so a new service with
 * verbs needs its call here; a second call would run them all again.
 */
#include "device/server/device_verbs.h"

#include "device/server/audio_verbs.h"
#include "device/server/phone_verbs.h"
#include "device/server/power_service.h"
#include "device/server/program_service.h"
#include "device/server/screen_service.h"
#include "device/server/shell_service.h"
#include "device/server/touch_panel.h"
#include "device/server/window_service.h"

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
