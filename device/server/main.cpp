// talkmesh-device: the handheld of one device root.
#include "device/server/audio_service.h"
#include "device/server/audio_verbs.h"
#include "device/server/clipboard_service.h"
#include "device/server/device_log.h"
#include "device/server/device_verbs.h"
#include "device/server/display_window.h"
#include "device/server/options.h"
#include "device/server/phone_service.h"
#include "device/server/power_service.h"
#include "device/server/program_service.h"
#include "device/server/program_setup.h"
#include "device/server/root_folder.h"
#include "device/server/screen_service.h"
#include "device/server/server.h"
#include "device/server/settings_file.h"
#include "device/server/shell_launcher.h"
#include "device/server/shell_service.h"
#include "device/server/window_service.h"

#include "platform/src/wave/audio_wire.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// A variable that is set but empty counts as absent, so DISPLAY="" without WAYLAND_DISPLAY means
// no desktop.
bool has_desktop() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// The screen's window on the desktop, or null for a headless device.
std::unique_ptr<device::DisplayWindow> open_display(const device::Options& options,
                                                    const device::Settings& settings,
                                                    device::DeviceLog& log) {
    // "window" skips the desktop check and tries to open one regardless; only "auto" depends on
    // has_desktop().
    if (options.display == "headless" || (options.display == "auto" && !has_desktop()))
        return nullptr;
    std::string error;
    auto window =
        device::open_display_window(settings.width(), settings.height(), settings.dpi(), error);
    // A window that cannot open does not stop the device: the null goes back as it does for
    // headless, and the log keeps the reason.
    if (!window)
        log.line("the screen stays headless: " + error);
    return window;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    // Exit codes: 2 for a wrong command line, 1 when the root cannot be made or the server cannot
    // bind, 0 for help or when another device already serves the root.
    std::optional<device::Options> options = device::parse_options(args, error);
    if (!options) {
        std::fprintf(stderr, "talkmesh-device: %s\n%s", error.c_str(), device::kUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(device::kUsage, stdout);
        return 0;
    }
    const std::string given = device::given_root(options->root);
    std::optional<std::string> root = device::canonical_root(given, true);
    if (!root) {
        std::fprintf(stderr, "talkmesh-device: the device root %s cannot be made\n", given.c_str());
        return 1;
    }
    // Built from the canonical root rather than the folder as given, so the log and the settings
    // belong to the root that is served.
    const std::string private_folder = device::private_folder(*root);
    device::DeviceLog log(private_folder + "/device.log");
    device::SettingsFile settings_file(private_folder + "/settings");
    std::vector<std::string> problems;

    device::ServerConfig config;
    config.root = *root;
    config.stay = options->stay;
    // The file is loaded first and the command line laid over it, so an option given wins over the
    // stored value. Problems found in the file are only collected here and logged once this device
    // is bound.
    config.settings = settings_file.load(problems);
    options->apply(config.settings);
    if (options->max_connections)
        config.max_connections = *options->max_connections;
    if (options->frame_timeout_seconds)
        config.frame_timeout = std::chrono::seconds(*options->frame_timeout_seconds);
    // Every connection costs a descriptor: take all the system allows this process.
    rlimit files{};
    // Raises the soft limit to the hard one, which needs no privilege: soft 1024 with hard 4096
    // becomes 4096. A failure is ignored and the device runs on with the limit it had.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    device::Server server(config, log);
    // Binding elects one device per root. All that follows, from saving settings to starting the
    // shell, has to stay after it, or a second device would act on a root that is already served.
    switch (server.bind(error)) {
    case device::BindResult::taken:
        log.line("another device already answers for " + *root + "; this one leaves");
        return 0;
    case device::BindResult::failed:
        log.line(error);
        std::fprintf(stderr, "talkmesh-device: %s\n", error.c_str());
        return 1;
    case device::BindResult::bound:
        break;
    }
    // Only the elected device writes the settings.
    for (const std::string& problem : problems)
        log.line(settings_file.path() + ": " + problem);
    // Saves when there is no file yet or a stored setting was given. Starting with only --audio or
    // --stay leaves an existing file as it is.
    if ((!settings_file.exists() || options->changes_settings()) &&
        !settings_file.save(config.settings))
        log.line("cannot write " + settings_file.path());
    // The device's own registry calls reach its root's registry.
    setenv("TALKMESH_DEVICE", root->c_str(), 1);
    device::set_up_programs(*root, log);
    // parse_options() has already limited the text to three words, so the result of the parse is
    // not looked at.
    device::AudioMode audio_mode = device::AudioMode::scripted;
    device::parse_audio_mode(options->audio, audio_mode);
    // The services held as locals live until run() returns, and being declared after the server
    // they are destroyed before it.
    device::AudioService audio(audio_mode, log);
    device::add_device_verbs();
    server.add_request_handler(platform::wave::audio_wire::kAudioOpen, &device::answer_audio_open);
    device::add_window_service(server);
    device::PhoneService phone(server, log, config.settings.telephony);
    device::add_power_service(server, log);
    device::add_clipboard_service(server);
    device::add_program_service(server, log);
    device::add_screen_service(server, log, open_display(*options, config.settings, log));
    device::ShellLauncher shell(*root, private_folder + "/device.log", log);
    // With --shell off the launcher exists but is never started, and its service is not added to
    // the server.
    if (options->shell) {
        shell.start(server);
        device::add_shell_service(server, shell);
    }
    return server.run();
}
