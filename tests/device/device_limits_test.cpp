// One careless or hostile client never stalls the device or exhausts it: connections are bounded,
// silent ones time out, running out of descriptors only makes new connections wait, and files
// given to the microphone are read only when they are regular files.
#include "tests/device/device_fixture.h"

#include "platform/kernel.h"
#include "platform/src/device_client/socket_address.h"
#include "platform/src/device_client/wire.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace device_test {
namespace {

namespace wire = platform::wire;

class Sockets {
public:
    ~Sockets() {
        for (int fd : fds_)
            close(fd);
    }
    int add(int fd) {
        if (fd >= 0)
            fds_.push_back(fd);
        return fd;
    }
    std::size_t size() const { return fds_.size(); }
    int fd(std::size_t i) const { return fds_[i]; }
    void close_all() {
        for (int fd : fds_)
            close(fd);
        fds_.clear();
    }

private:
    std::vector<int> fds_;
};

// devicectl status, tried until the device has taken note of connections that went.
bool status_answers() {
    for (int tries = 0; tries < 500; ++tries) {
        if (devicectl({"status"}).exit_code == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(ConnectionLimitsDevice, SilentAndStalledConnectionsAreClosedWhileIdleProgramsStay) {
    test_support::TempDeviceRoot root;
    RunningDevice device({"--frame-timeout", "1"});
    Sockets sockets;
    const int silent = sockets.add(connect_to_device());
    const int stalled = sockets.add(connect_to_device());
    const int idle = sockets.add(connect_to_device());
    ASSERT_TRUE(silent >= 0 && stalled >= 0 && idle >= 0);
    ASSERT_TRUE(greet(stalled));
    ASSERT_TRUE(greet(idle));
    // Half of the largest frame, then nothing.
    wire::Header header{wire::kMaxBody, std::uint16_t(wire::Type::create_event), 0, 9};
    std::vector<std::uint8_t> half(wire::kHeaderSize + wire::kMaxBody / 2, 0);
    std::memcpy(half.data(), &header, sizeof header);
    std::size_t sent = 0;
    while (sent < half.size()) {
        pollfd p{stalled, POLLOUT, 0};
        ASSERT_GT(poll(&p, 1, 60000), 0);
        ssize_t n = send(stalled, half.data() + sent, half.size() - sent, MSG_NOSIGNAL);
        ASSERT_TRUE(n > 0 || errno == EAGAIN);
        sent += n > 0 ? std::size_t(n) : 0;
    }

    EXPECT_TRUE(closed_by_device(silent));
    EXPECT_TRUE(closed_by_device(stalled));
    // A program may stay quiet between requests as long as it likes.
    EXPECT_FALSE(closed_by_device(idle, 1500));
    EXPECT_EQ(devicectl({"status"}).exit_code, 0);
    const std::string log = device_log();
    EXPECT_NE(log.find("did not greet the device"), std::string::npos) << log;
    EXPECT_NE(log.find("stopped in the middle of a frame"), std::string::npos) << log;
    sockets.close_all();
    EXPECT_EQ(device.stop(), 0);
}

// The header of a frame of `size` bytes, and `first` bytes of its body.
bool begin_frame(int fd, std::uint32_t size, std::size_t first) {
    wire::Header header{size, std::uint16_t(wire::Type::create_event), 0, 9};
    std::vector<std::uint8_t> bytes(wire::kHeaderSize + first, 0);
    std::memcpy(bytes.data(), &header, sizeof header);
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

TEST(ConnectionLimitsDevice, AFrameTrickledAByteAtATimeStillEndsAtTheFrameDeadline) {
    test_support::TempDeviceRoot root;
    RunningDevice device({"--frame-timeout", "1"});
    Sockets sockets;
    const int trickle = sockets.add(connect_to_device());
    ASSERT_TRUE(trickle >= 0 && greet(trickle));
    ASSERT_TRUE(begin_frame(trickle, 64, 1));
    // A byte every 300 ms: each comes well within the deadline, the frame never does.
    bool closed = false;
    for (int i = 0; i < 30 && !closed; ++i) {
        const std::uint8_t byte = 0;
        send(trickle, &byte, 1, MSG_NOSIGNAL);
        closed = closed_by_device(trickle, 300);
    }
    EXPECT_TRUE(closed) << "the connection outlived nine deadlines";
    EXPECT_NE(device_log().find("stopped in the middle of a frame"), std::string::npos);
    EXPECT_EQ(device.stop(), 0);
}

TEST(ConnectionLimitsDevice, FramesUnderWayAcrossAllConnectionsAreBoundedAndTheirSendersLetGo) {
    test_support::TempDeviceRoot root;
    RunningDevice device({"--frame-timeout", "2"});
    Sockets sockets;
    // Each connection begins a frame of the largest size, for which the device keeps room.
    for (int i = 0; i < 40; ++i) {
        const int fd = sockets.add(connect_to_device());
        ASSERT_TRUE(fd >= 0 && greet(fd)) << i;
    }
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(begin_frame(sockets.fd(std::size_t(i)), wire::kMaxBody, 1)) << i;
    bool full = false;
    for (int tries = 0; tries < 500 && !full; ++tries) {
        full = device_log().find("frames under way fill the room") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(full) << device_log();
    // Those that took the room are let go at the deadline; then the rest are read, and go too.
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(closed_by_device(sockets.fd(std::size_t(i)))) << i;
    EXPECT_TRUE(status_answers());
    EXPECT_EQ(device.stop(), 0);
}

TEST(ConnectionLimitsDevice, BeyondTheMostConnectionsNewOnesHearTheDeviceIsBusy) {
    test_support::TempDeviceRoot root;
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    RunningDevice device({"--max-connections", "3"});
    Sockets sockets;
    {
        // This process is a program of the device before the others come.
        Handle held(CreateEventW(nullptr, TRUE, FALSE, u"Held"));
        ASSERT_TRUE(held);
        ASSERT_GE(sockets.add(connect_to_device()), 0);
        ASSERT_GE(sockets.add(connect_to_device()), 0);

        Finished refused = devicectl({"status"});
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_NE(refused.err.find("serves as many connections as it takes"), std::string::npos)
            << refused.err;
        // The program already connected is served as before.
        Handle another(CreateEventW(nullptr, TRUE, FALSE, u"Another"));
        EXPECT_TRUE(another);
        EXPECT_NE(device_log().find("3 connections are the most this device takes"),
                  std::string::npos)
            << device_log();

        sockets.close_all();
        EXPECT_TRUE(status_answers());
    }
    EXPECT_EQ(device.stop(), 0);
}

TEST(ConnectionLimitsDevice, OutOfDescriptorsNewConnectionsWaitAndProgramsKeepBeingServed) {
    test_support::TempDeviceRoot root;
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    // Fewer descriptors than connections allowed: accepting runs out of them first.
    RunningDevice device({"--max-connections", "1000"}, {"/usr/bin/prlimit", "--nofile=48", "--"});
    ASSERT_EQ(devicectl({"status"}).exit_code, 0) << device_log();
    Sockets sockets;
    {
        Handle held(CreateEventW(nullptr, TRUE, FALSE, u"Held"));
        ASSERT_TRUE(held);
        for (int i = 0; i < 120; ++i)
            sockets.add(connect_to_device());
        // Whether a connection waits in the backlog or was taken, the device stays at work.
        for (int i = 0;
             i < 200 && device_log().find("cannot take new connections") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(device_log().find("cannot take new connections for now"), std::string::npos)
            << device_log();
        Handle another(CreateEventW(nullptr, TRUE, FALSE, u"Another"));
        EXPECT_TRUE(another);
        // Said once, not once per attempt.
        const std::string log = device_log();
        EXPECT_EQ(log.find("cannot take new connections"),
                  log.rfind("cannot take new connections"));

        sockets.close_all();
        EXPECT_TRUE(status_answers());
    }
    EXPECT_EQ(device.stop(), 0);
}

TEST(ConnectionLimitsDevice, APollThatFailsForAWhileIsLoggedAndTheDeviceGoesOn) {
    test_support::TempDeviceRoot root;
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    const std::string trigger = root.path() + "/fail-poll";
    RunningDevice device({}, {"/usr/bin/env",
                              std::string("LD_PRELOAD=") + TALKMESH_TEST_POLL_FAILURE_SHIM,
                              "TALKMESH_TEST_FAIL_POLL=" + trigger});
    ASSERT_EQ(devicectl({"status"}).exit_code, 0) << device_log();
    Handle held(CreateEventW(nullptr, TRUE, FALSE, u"Held"));
    ASSERT_TRUE(held);
    for (int round = 0; round < 2; ++round) {
        {
            std::FILE* f = std::fopen(trigger.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
        }
        // The device's loop polls again within its idle bound: a status wakes it.
        for (int i = 0; i < 500 && std::filesystem::exists(trigger); ++i) {
            devicectl({"status"});
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(std::filesystem::exists(trigger)) << "the shim never ran";
        EXPECT_TRUE(status_answers()) << device_log();
    }
    // The program keeps its device and its objects.
    Handle again(OpenEventW(SYNCHRONIZE, FALSE, u"Held"));
    EXPECT_TRUE(again);
    const std::string log = device_log();
    EXPECT_NE(log.find("poll failed: "), std::string::npos) << log;
    EXPECT_NE(log.find("the device goes on"), std::string::npos) << log;
    held.close();
    again.close();
    EXPECT_EQ(device.stop(), 0);
}

using ClientFilesDevice = DeviceTest;

TEST_F(ClientFilesDevice, OnlyRegularFilesArePlayedAndTheDeviceNeverWaitsForOne) {
    const std::string fifo = root_.path() + "/recording.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = root_.path() + "/recordings";
    std::filesystem::create_directories(folder);
    for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
        Finished refused = devicectl({"mic", "play", path});
        EXPECT_EQ(refused.exit_code, 1) << path;
        EXPECT_NE(refused.err.find(path + " is not a regular file"), std::string::npos)
            << refused.err;
    }
    EXPECT_EQ(devicectl({"status"}).exit_code, 0);
    EXPECT_NE(devicectl({"mic", "position"}).out.find("queued 0"), std::string::npos);
}

TEST_F(ClientFilesDevice, ScreenshotNeverWaitsForAFifoInItsWay) {
    const std::string shot = root_.path() + "/shot.png";
    ASSERT_EQ(mkfifo((shot + ".part").c_str(), 0600), 0);
    Finished refused = devicectl({"screenshot", shot});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("cannot write " + shot), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(shot));
    EXPECT_EQ(devicectl({"status"}).exit_code, 0);
}

// The name a device of an earlier version answered at: a hash of the root, which anyone can work
// out.
std::string predictable_name(const std::string& canonical_root) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : canonical_root) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "talkmesh-device.%u.%016llx", geteuid(),
                  static_cast<unsigned long long>(h));
    return buffer;
}

TEST(DeviceNameDevice, NobodyCanTakeTheDevicesNameBeforeItStarts) {
    test_support::TempDeviceRoot root;
    char* real = realpath(root.path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string canonical = real;
    free(real);
    // Someone sits on the name derived from the root.
    int squatter = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    socklen_t length = wire::socket_address(predictable_name(canonical), address);
    ASSERT_EQ(bind(squatter, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(squatter, 4), 0);

    std::string names[2];
    for (std::string& name : names) {
        RunningDevice device;
        ASSERT_EQ(devicectl({"status"}).exit_code, 0) << device_log();
        // The name is drawn afresh at each start and kept where only this user can read it.
        name = wire::read_socket_name(canonical, geteuid()).value_or("");
        struct stat file {
        }, folder{};
        ASSERT_EQ(stat(wire::socket_name_file(canonical).c_str(), &file), 0);
        ASSERT_EQ(stat((canonical + "/.talkmesh").c_str(), &folder), 0);
        EXPECT_EQ(file.st_mode & 077, 0u);
        EXPECT_EQ(folder.st_mode & 077, 0u);
        EXPECT_EQ(device.stop(), 0);
    }
    EXPECT_FALSE(names[0].empty());
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[0], predictable_name(canonical));
    close(squatter);
}

} // namespace
} // namespace device_test
