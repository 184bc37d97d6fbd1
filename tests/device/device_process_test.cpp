/*
 * Runs the device, devicectl and a helper program as real processes and checks what a user or
 * another program sees of them: exit codes, printed text, the log and the settings file. The tests
 * cover starting a device on demand, losing or leaving it, the version check in the greeting,
 * devicectl's verbs, and the device's options. This test process is itself a client: creating a
 * named object connects it, and closing its last handle lets the device go. Settings for child
 * programs travel through environment variables, so they must be set before a child starts.
 */
#include "tests/device/device_fixture.h"

#include "platform/src/device_client/socket_address.h"
#include "platform/src/device_client/wire.h"

#include "platform/kernel.h"
#include "platform/mapping.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace device_test {
namespace {

using DeviceConnectionDevice = DeviceTest;
using DevicectlDevice = DeviceTest;

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Programs in a root where no device runs, allowed to start one.
class AutostartDevice : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("TALKMESH_DEVICE_AUTOSTART");
        setenv("TALKMESH_DEVICE_BIN", device_program(), 1);
    }
    // Runs before root_ is destroyed, so a device started on demand is stopped while its root
    // still exists. The result is ignored because a test may have left no device. Autostart is
    // then turned off again for later tests in this process.
    void TearDown() override {
        devicectl({"stop"});
        setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    }
    test_support::TempDeviceRoot root_;
};

TEST_F(AutostartDevice, ProgramStartsTheDeviceOnDemand) {
    // Autostart is allowed here, yet status must fail: devicectl does not start a device itself,
    // so the one seen below was started by the helper.
    ASSERT_NE(devicectl({"status"}).exit_code, 0);
    Child program({helper_program(), "hold-event", "On demand"});
    ASSERT_EQ(program.read_line(), "connected");
    Finished status = devicectl({"status"});
    ASSERT_EQ(status.exit_code, 0);
    EXPECT_NE(status.out.find("mode: auto-started"), std::string::npos) << status.out;
    // The space after the number marks its end, so that process 123 is not taken for 1234.
    EXPECT_NE(devicectl({"processes"}).out.find(std::to_string(program.pid()) + " "),
              std::string::npos);
    // The device lives in its own session and keeps no descriptor of the program.
    program.kill(SIGKILL);
    // Collects the killed program first, so the status below is asked when the starter is
    // certainly gone.
    program.wait();
    EXPECT_EQ(devicectl({"status"}).exit_code, 0);
}

TEST_F(AutostartDevice, TwoProgramsStartingAtOnceShareOneDevice) {
    // The two names are given crosswise, so each program's own name is the one the other is told
    // about.
    Child first({helper_program(), "rendezvous", "First", "Second"});
    Child second({helper_program(), "rendezvous", "Second", "First"});
    EXPECT_EQ(first.read_line(), "met");
    EXPECT_EQ(second.read_line(), "met");
    // Both programs share one root and therefore one log, where a second device's start would show
    // as a second line.
    EXPECT_EQ(count_of(device_log(), "device started"), 1u) << device_log();
}

TEST(AutostartOff, WithoutADeviceNamedObjectsFailAndNothingIsStarted) {
    test_support::TempDeviceRoot root;
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    // Clears the error left by earlier calls, so the value read below comes from the failed
    // CreateMutexW.
    SetLastError(0);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Nobody"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_READY));
    EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, u"Nobody"), nullptr);
    EXPECT_NE(devicectl({"status"}).exit_code, 0);
    // Unnamed objects never need the device.
    HANDLE local = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_NE(local, nullptr);
    CloseHandle(local);
}

TEST_F(DeviceConnectionDevice, ProgramThatLosesItsDeviceEndsWithTheFatalReport) {
    Child program({helper_program(), "hold-event", "Lost"});
    ASSERT_EQ(program.read_line(), "connected");
    // The helper still holds its event when the device stops, so it loses the device in mid-use
    // and must end on its own; nothing here kills it.
    EXPECT_EQ(device_->stop(), 0);
    Finished end = program.wait();
    EXPECT_EQ(end.exit_code, 75);
    EXPECT_NE(end.err.find("lost the device"), std::string::npos) << end.err;
}

TEST_F(DeviceConnectionDevice, ProgramDoneWithTheDeviceLetsItGo) {
    {
        Handle event(CreateEventW(nullptr, TRUE, FALSE, u"Brief"));
        ASSERT_TRUE(event);
        EXPECT_NE(devicectl({"processes"}).out.find(std::to_string(getpid()) + " "),
                  std::string::npos);
    }
    // With its last handle closed this process is no longer connected, so stopping the device
    // (as the fixture does) does not end it.
    EXPECT_EQ(devicectl({"processes"}).out.find(std::to_string(getpid()) + " "), std::string::npos);
}

// Writes the greeting by hand, because the client code would only send its own version. The device
// must answer before it closes, so that the peer can learn why it was refused.
TEST_F(DeviceConnectionDevice, PeerOfAnotherProtocolVersionIsRefused) {
    namespace wire = platform::wire;
    int fd = connect_to_device();
    ASSERT_GE(fd, 0);
    wire::Writer hello(wire::Type::hello, 7);
    // Only the version is wrong, one above the device's; the magic number is right, so the refusal
    // is about the version alone.
    hello.u32(wire::kMagic).u32(wire::kVersion + 1).u8(0).text8("future");
    const auto& bytes = hello.finish();
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));

    std::vector<std::uint8_t> got;
    // The answer may arrive in pieces, so reading goes on until the connection closes. The socket
    // is non-blocking, hence the poll before each recv, which also bounds each wait to 60 seconds.
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 60000), 0);
        std::uint8_t chunk[256];
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break; // the device closed the connection after its answer
        got.insert(got.end(), chunk, chunk + n);
    }
    close(fd);
    // The eight bytes are the two 32-bit numbers read below: the device's version and the status.
    ASSERT_GE(got.size(), wire::kHeaderSize + 8);
    wire::Header h = wire::read_header(got.data());
    // A reply carries the request's type with the reply bit added, and repeats its id, here 7.
    EXPECT_EQ(h.type, std::uint16_t(wire::Type::hello) | wire::kReplyBit);
    EXPECT_EQ(h.id, 7u);
    wire::Reader r(got.data() + wire::kHeaderSize, got.size() - wire::kHeaderSize);
    EXPECT_EQ(r.u32(), wire::kVersion);
    EXPECT_EQ(r.u32(), std::uint32_t(wire::HelloStatus::wrong_version));
}

TEST_F(DevicectlDevice, ListsConnectedProcessesAndNamedObjects) {
    Handle event(CreateEventW(nullptr, TRUE, TRUE, u"SYSTEM/ShellAPIReady"));
    Handle mutex(CreateMutexW(nullptr, TRUE, u"Zarni Talkmesh"));
    // INVALID_HANDLE_VALUE asks for memory without a file behind it; 520 is the size that the
    // object list must show.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 520,
                                        u"ZarniStepcaster_ExchangeBuffer");
    ASSERT_TRUE(event && mutex && mapping);
    // The view keeps the mapping alive after its handle is closed, so it still counts as the third
    // named object below.
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
    CloseHandle(mapping);

    Finished processes = devicectl({"processes"});
    EXPECT_EQ(processes.exit_code, 0);
    EXPECT_NE(processes.out.find(std::to_string(getpid()) + " "), std::string::npos)
        << processes.out;

    Finished objects = devicectl({"objects"});
    EXPECT_EQ(objects.exit_code, 0);
    for (const char* line : {"SYSTEM/ShellAPIReady", "Zarni Talkmesh", "520 bytes",
                             "ZarniStepcaster_ExchangeBuffer", "set, manual"})
        EXPECT_NE(objects.out.find(line), std::string::npos) << line << " in\n" << objects.out;
    // The mutex was created with TRUE for its initial owner, so it belongs to this process from
    // the start.
    EXPECT_NE(objects.out.find("owned by " + std::to_string(getpid()) + "/"), std::string::npos)
        << objects.out;
    EXPECT_NE(devicectl({"status"}).out.find("named objects: 3"), std::string::npos);

    Finished unknown = devicectl({"juggle"});
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_NE(unknown.err.find("help"), std::string::npos);

    UnmapViewOfFile(view);
    // Only the owning thread can release a mutex, so this is done here, before the Handle closes
    // it.
    ReleaseMutex(mutex.get());
}

TEST_F(DevicectlDevice, CommandTooLargeForTheDeviceIsRefusedWithWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Makes "type" followed by 99 short words: each is small, but together they exceed the
    // permitted number. The other case has few arguments, one of them too long; arguments are
    // counted from 1 with the verb included, so the text is argument 2.
    std::vector<std::string> many(100, "x");
    many[0] = "type";
    for (const Case& c : {Case{{"type", std::string(5000, 'x')}, "argument 2 is 5000 bytes long"},
                          Case{many, "100 arguments are too many"}}) {
        Finished refused = devicectl(c.args);
        EXPECT_EQ(refused.exit_code, 2) << c.says;
        EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
        // The refusal must name the bad argument and not look like a device that failed to reply.
        EXPECT_EQ(refused.err.find("did not answer"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(devicectl({"status"}).exit_code, 0);
}

TEST_F(DevicectlDevice, VerbsJoinedByThenRunInTurnUpToTheFirstThatFails) {
    Finished both = devicectl({"status", "--then", "status"});
    EXPECT_EQ(both.exit_code, 0) << both.err;
    const std::size_t first = both.out.find("named objects:");
    ASSERT_NE(first, std::string::npos) << both.out;
    EXPECT_NE(both.out.find("named objects:", first + 1), std::string::npos) << both.out;

    Finished stopped = devicectl({"status", "--then", "juggle", "--then", "status"});
    EXPECT_EQ(stopped.exit_code, 2);
    // The first and last hits differ as soon as the text appears twice, so a status run after the
    // failed juggle would break this.
    EXPECT_EQ(stopped.out.find("named objects:"), stopped.out.rfind("named objects:"))
        << "the step after the failed one ran:\n"
        << stopped.out;

    // A joiner at the start, at the end or doubled leaves an empty step. The output must be empty
    // although a valid status is present, so the whole line is checked before its first step runs.
    for (const auto& args : {std::vector<std::string>{"--then", "status"},
                             std::vector<std::string>{"status", "--then"},
                             std::vector<std::string>{"status", "--then", "--then", "status"}}) {
        Finished refused = devicectl(args);
        EXPECT_EQ(refused.exit_code, 2) << args.size();
        EXPECT_TRUE(refused.out.empty()) << "nothing runs: " << refused.out;
    }
}

TEST_F(DevicectlDevice, ShellVerbsOnADeviceWithoutItsShellSayNoShellRunsAndTheDeviceLives) {
    // A program is connected: a device lost by a verb would take it with it.
    Child program({helper_program(), "hold-event", "Bystander"});
    ASSERT_EQ(program.read_line(), "connected");
    const std::vector<std::vector<std::string>> verbs = {
        {"today"}, {"today", "reload"}, {"run", "\\Windows\\calc.exe"}, {"reset"}};
    for (const auto& verb : verbs) {
        SCOPED_TRACE(verb[0]);
        Finished answer = devicectl(verb);
        // Exit code 1 means a known verb that could not be carried out; an unknown one gives 2.
        EXPECT_EQ(answer.exit_code, 1) << answer.out << answer.err;
        EXPECT_NE((answer.out + answer.err).find("no shell runs here"), std::string::npos)
            << answer.out << answer.err;
        // Asked after each verb, so a lost device is reported under the verb that caused it.
        ASSERT_EQ(devicectl({"status"}).exit_code, 0) << "the device lives on";
    }
    EXPECT_NE(devicectl({"processes"}).out.find(std::to_string(program.pid()) + " "),
              std::string::npos)
        << "the program keeps its device";
    Finished help = devicectl({"help"});
    for (const char* verb : {"\n  run ", "\n  today ", "\n  reset "}) {
        // The hit starts at the line break before the verb, so the search for the end of its line
        // begins one further on. With a hit at 10 and the next break at 40, 30 characters are
        // taken; on a last line without a break, substr stops at the end of the text.
        const std::size_t at = help.out.find(verb);
        ASSERT_NE(at, std::string::npos) << verb;
        EXPECT_NE(help.out.substr(at, help.out.find('\n', at + 1) - at).find("needs the shell"),
                  std::string::npos)
            << help.out;
    }
}

TEST(DevicectlWithoutDevice, SaysNoDeviceRunsAndStillListsTheVerbs) {
    test_support::TempDeviceRoot root;
    Finished status = devicectl({"status"});
    EXPECT_EQ(status.exit_code, 1);
    EXPECT_NE(status.err.find("no device runs"), std::string::npos);
    EXPECT_EQ(devicectl({}).exit_code, 2);
    // Every service's verbs, as a running device would list them.
    Finished help = devicectl({"help"});
    EXPECT_EQ(help.exit_code, 0) << help.err;
    for (const char* verb : {"\n  status", "\n  mic ", "\n  sip ", "\n  ring ", "\n  power ",
                             "\n  started ", "\n  type [--composition] TEXT", "\n  help "})
        EXPECT_NE(help.out.find(verb), std::string::npos) << verb << " in\n" << help.out;
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DeviceSettingsDevice, OptionsAreKeptInTheSettingsFileBesideOtherLines) {
    test_support::TempDeviceRoot root;
    const std::string settings = root.path() + "/.talkmesh/settings";
    std::filesystem::create_directories(root.path() + "/.talkmesh");
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before the device starts.
    std::ofstream(settings) << "# mine\nstorage_cards=Storage Card\ndepth=32\n";
    {
        RunningDevice device({"--screen", "480x640", "--depth", "16", "--platform", "smartphone",
                              "--telephony", "off"});
        EXPECT_EQ(device.stop(), 0);
    }
    // Lines the options do not touch keep their place, and depth is replaced where it stood, from
    // 32 to 16. Keys the file lacked are added at the end, including rotation and oem, which were
    // not given as options. The platform is written as Smartphone though it was given in lower
    // case.
    EXPECT_EQ(
        read_file(settings),
        "# mine\nstorage_cards=Storage Card\ndepth=16\n"
        "screen=480x640\nplatform=Smartphone\ntelephony=off\nrotation=0\noem=Talkmesh Handheld\n");
    // Started without options, so the values shown by status can only come from the file.
    RunningDevice again;
    Finished status = devicectl({"status"});
    for (const char* line :
         {"screen: 480x640", "depth: 16", "platform: Smartphone", "telephony: off"})
        EXPECT_NE(status.out.find(line), std::string::npos) << line << " in\n" << status.out;
    EXPECT_EQ(again.stop(), 0);
}

TEST(DeviceSettingsDevice, DamagedSettingsGiveDefaultsAndALogLine) {
    test_support::TempDeviceRoot root;
    std::filesystem::create_directories(root.path() + "/.talkmesh");
    // The zero byte is added as a string of its own because a literal would be cut off there. With
    // it come two bad values, bytes that are not text and a line with an empty key.
    std::ofstream(root.path() + "/.talkmesh/settings", std::ios::binary)
        << std::string("screen=huge\ndepth=7\n") + std::string(1, '\0') + "\xff\xfe=\n=x\n";
    RunningDevice device;
    Finished status = devicectl({"status"});
    EXPECT_NE(status.out.find("screen: 240x320"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("depth: 32"), std::string::npos) << status.out;
    EXPECT_EQ(device.stop(), 0);
    EXPECT_NE(device_log().find("screen=huge is not understood"), std::string::npos);
}

TEST(DeviceOptions, WrongCommandLineIsRefusedWithUsage) {
    test_support::TempDeviceRoot root;
    // Covers malformed values, an unknown option, an option without its value, and a limit of
    // zero. Each run must end by itself with exit code 2, since run() waits for the end.
    for (auto args : std::vector<std::vector<std::string>>{{"--screen", "12"},
                                                           {"--depth", "24"},
                                                           {"--bogus"},
                                                           {"--root"},
                                                           {"--max-connections", "0"},
                                                           {"--frame-timeout", "ten"}}) {
        std::vector<std::string> argv = {device_program()};
        argv.insert(argv.end(), args.begin(), args.end());
        Finished run_result = run(argv);
        EXPECT_EQ(run_result.exit_code, 2) << args[0];
        EXPECT_NE(run_result.err.find("usage:"), std::string::npos) << args[0];
    }
}

} // namespace
} // namespace device_test
