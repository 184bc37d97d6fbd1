// devicectl sync when a program's answer never comes, or a program started but has not connected
// yet: a lost answer costs only the waits that were on it, and a start is waited for.
#include "tests/device/device_fixture.h"

#include "platform/src/device_client/wire.h"
#include "platform/src/shell/program_wire.h"
#include "platform/src/window/window_wire.h"

#include <atomic>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace device_test {
namespace {

namespace wire = platform::wire;
namespace ww = platform::window_wire;

using SyncRoundDevice = DeviceTest;

// A program of the device's window service spoken by hand: it joins, and answers the sync rounds
// it is told to answer.
class BareWindowProgram {
public:
    BareWindowProgram() : fd_(connect_to_device()) {
        if (fd_ < 0 || !greet(fd_))
            return;
        wire::Writer hello(ww::kWindowHello, 2);
        joined_ = send_frame(hello);
    }
    ~BareWindowProgram() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool joined() const { return joined_; }

    bool send_frame(wire::Writer& w) {
        const auto& bytes = w.finish();
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    // The number of the next sync round the device asks about, within `timeout_ms`.
    std::optional<std::uint32_t> next_round(int timeout_ms) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            while (input_.size() >= wire::kHeaderSize) {
                const wire::Header h = wire::read_header(input_.data());
                if (input_.size() < wire::kHeaderSize + h.size)
                    break;
                wire::Reader r(input_.data() + wire::kHeaderSize, h.size);
                std::optional<std::uint32_t> round;
                if (h.type == ww::kWindowEvent &&
                    r.u8() == std::uint8_t(ww::WindowEventKind::sync)) {
                    r.u32();
                    round = r.u32();
                }
                input_.erase(input_.begin(),
                             input_.begin() + std::ptrdiff_t(wire::kHeaderSize + h.size));
                if (round)
                    return round;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
                return std::nullopt;
            std::uint8_t chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n == 0)
                return std::nullopt;
            if (n > 0)
                input_.insert(input_.end(), chunk, chunk + n);
        }
    }

    bool answer(std::uint32_t round) {
        wire::Writer w(ww::kWindowIdle, 0);
        w.u32(round);
        return send_frame(w);
    }

private:
    int fd_;
    bool joined_ = false;
    std::vector<std::uint8_t> input_;
};

TEST_F(SyncRoundDevice, ARoundWhoseAnswerIsLostEndsWithItsWaitAndLaterSyncsWork) {
    BareWindowProgram program;
    ASSERT_TRUE(program.joined());
    Finished first = devicectl({"sync", "1"});
    EXPECT_EQ(first.exit_code, 1) << "the program never answered: " << first.out << first.err;
    const std::optional<std::uint32_t> lost = program.next_round(60000);
    ASSERT_TRUE(lost) << "the device asked the program";

    // The program answers every round from now on; the one it lost stays unanswered.
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread answering([&] {
        while (!stop) {
            std::optional<std::uint32_t> round = program.next_round(50);
            if (round && *round != *lost && program.answer(*round))
                ++answered;
        }
    });
    Finished second = devicectl({"sync", "60"});
    stop = true;
    answering.join();
    EXPECT_EQ(second.exit_code, 0) << second.out << second.err;
    EXPECT_GT(answered.load(), 0) << "a new round asked the program again";
    EXPECT_NE(device_log().find("a sync round went unanswered by"), std::string::npos)
        << device_log();
}

TEST_F(SyncRoundDevice, SyncWaitsForAProgramStartedThatHasNotConnectedYet) {
    // A program that takes its time before it speaks to the device, started by another.
    Child late(
        {"/bin/sh", "-c", std::string("sleep 2; exec ") + helper_program() + " hold-event Late"});
    const int starter = connect_to_device();
    ASSERT_TRUE(starter >= 0 && greet(starter));
    wire::Writer report(platform::program_wire::kProgramStarted, 2);
    report.u32(std::uint32_t(late.pid())).u32(0);
    report.text16(u"\\Windows\\late.exe").text16(u"").text16(u"\\Windows\\late.exe");
    const auto& bytes = report.finish();
    ASSERT_EQ(::send(starter, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    ASSERT_NE(devicectl({"started"}).out.find(std::to_string(late.pid())), std::string::npos);

    Finished sync = devicectl({"sync", "60"});
    EXPECT_EQ(sync.exit_code, 0) << sync.out << sync.err;
    // Once sync answers, the program is there.
    const std::string processes = devicectl({"processes"}).out;
    EXPECT_NE(processes.find(std::to_string(late.pid()) + " "), std::string::npos) << processes;
    ::close(starter);
    late.kill(SIGTERM);
    late.wait();
}

} // namespace
} // namespace device_test
