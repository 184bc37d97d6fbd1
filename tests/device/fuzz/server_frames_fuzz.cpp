// Frames a program sends the device, fed to the device's dispatcher in process: after a greeting,
// whatever bytes follow reach the named objects, the window, screen, program, phone, power,
// clipboard and touch services. The device answers or lets the program go; it never crashes.
#include "device/server/clipboard_service.h"
#include "device/server/device_log.h"
#include "device/server/display_window.h"
#include "device/server/phone_service.h"
#include "device/server/power_service.h"
#include "device/server/program_service.h"
#include "device/server/root_folder.h"
#include "device/server/screen_service.h"
#include "device/server/server.h"
#include "device/server/window_service.h"

#include "platform/src/device_client/wire.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace wire = platform::wire;

struct Device {
    std::string root;
    std::unique_ptr<device::DeviceLog> log;
    std::unique_ptr<device::Server> server;
    std::unique_ptr<device::PhoneService> phone;
};

Device& the_device() {
    static Device* d = [] {
        auto* made = new Device;
        const char* given = std::getenv("TALKMESH_DEVICE");
        made->root = device::canonical_root(given ? given : "fuzz-root", true).value_or(".");
        setenv("TALKMESH_DEVICE", made->root.c_str(), 1);
        made->log = std::make_unique<device::DeviceLog>("/dev/null");
        device::ServerConfig config;
        config.root = made->root;
        config.stay = true;
        made->server = std::make_unique<device::Server>(config, *made->log);
        device::Server& server = *made->server;
        device::add_window_service(server);
        made->phone = std::make_unique<device::PhoneService>(server, *made->log, true);
        device::add_power_service(server, *made->log);
        device::add_clipboard_service(server);
        device::add_program_service(server, *made->log);
        device::add_screen_service(server, *made->log, nullptr);
        return made;
    }();
    return *d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Device& d = the_device();
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    const device::PeerId peer = d.server->adopt_connection(ends[0], ::getpid());
    wire::Writer hello(wire::Type::hello, 1);
    hello.u32(wire::kMagic).u32(wire::kVersion).u8(0).text8("fuzz");
    const std::vector<std::uint8_t>& greeting = hello.finish();
    d.server->take_bytes(peer, greeting.data(), greeting.size());
    d.server->take_bytes(peer, data, size);
    // What the device answered is read and dropped, so the next input finds room.
    std::uint8_t sink[65536];
    while (::read(ends[1], sink, sizeof sink) > 0) {
    }
    d.server->end_connection(peer);
    ::close(ends[1]);
    return 0;
}
