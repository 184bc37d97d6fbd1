// Windows across processes and the single-instance start, played by helper processes that share
// one device. The test process itself never uses windows: its connection would outlive the
// device of one test.
#include "tests/device/device_fixture.h"
#include "tests/device/steered_process.h"

#include "platform/src/device_client/wire.h"
#include "platform/src/window/window_wire.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace device_test {
namespace {

const char* window_helper() {
    return TALKMESH_TEST_WINDOW_HELPER_BIN;
}

// A window helper steered through its standard input, reporting on its standard output.
class Steered : public SteeredProcess {
public:
    explicit Steered(const std::vector<std::string>& args)
        : SteeredProcess(window_helper(), args) {}
};

// Waits until the device holds a wait of that process.
bool waits_in_device(pid_t pid) {
    // The pid is compared as text, so the first column needs no conversion and a row is matched on
    // the whole number: 12 does not match 123.
    const std::string wanted = std::to_string(pid);
    // 6000 tries with a sleep of 10 ms make at least 60 seconds, plus the time that each run of
    // devicectl takes.
    for (int tries = 0; tries < 6000; ++tries) {
        std::istringstream lines(devicectl({"processes"}).out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string p;
            std::size_t handles = 0, waits = 0;
            // The two counts must parse as numbers, so a heading or a short row is passed over
            // instead of ending the search. A process that only holds handles does not count yet.
            if (fields >> p >> handles >> waits && p == wanted && waits > 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The row of `devicectl windows` for a window of that class, or empty.
std::string window_row(const std::string& cls) {
    // The class is the fifth column and the first matching row wins. The row is returned whole, so
    // that callers can split it again or print it when a check fails.
    std::istringstream lines(devicectl({"windows"}).out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string hwnd, pid, visible, foreground, c;
        if (fields >> hwnd >> pid >> visible >> foreground >> c && c == cls)
            return line;
    }
    return {};
}

// Waits until the window of that class is the device's foreground window.
bool comes_to_front(const std::string& cls) {
    // The limit is taken from the steady clock, so slow runs of devicectl use up the 60 seconds as
    // well and a change of the system time does not matter.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        // With no such window the row is empty and the extraction fails. A window that is not
        // listed yet therefore reads as "not in front" and the loop goes on.
        std::istringstream fields(window_row(cls));
        std::string hwnd, pid, visible, foreground;
        if (fields >> hwnd >> pid >> visible >> foreground && foreground == "yes")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

using SingleInstanceDevice = DeviceTest;
using WindowsAcrossProcessesDevice = DeviceTest;

TEST_F(SingleInstanceDevice, SecondStartHandsItsCommandLineToTheFirstAndEnds) {
    Steered first({"start", "Talkmesh"});
    ASSERT_EQ(first.line(), "alone");
    // The first start holds the start-up mutex until it is told to release it. Without this step
    // the starts below would wait on the mutex, and run() waits for them to end.
    first.tell("release");
    ASSERT_EQ(first.line(), "released");
    struct Case {
        std::vector<std::string> words;
        std::string received;
    };
    // The 0 in each expected line is the dwData of the WM_COPYDATA, which the helper prints before
    // the text. A start without words still sends a text, the %CommandLineEmpty% marker, and words
    // are joined by single blanks.
    const Case cases[] = {
        {{"recognize"}, "received 0 recognize"},
        {{}, "received 0 %CommandLineEmpty%"},
        {{"contact", "42"}, "received 0 contact 42"},
    };
    for (const Case& c : cases) {
        // run() takes the program as the first word, while Steered adds it by itself.
        std::vector<std::string> argv = {window_helper(), "start", "Talkmesh"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        Finished second = run(argv);
        EXPECT_EQ(second.exit_code, 0) << second.err;
        EXPECT_EQ(second.out, "handed over\n");
        // Reading the first instance's line in each round keeps its output in step with the cases;
        // a line left unread would be compared with the next case.
        EXPECT_EQ(first.line(), c.received);
    }
}

TEST_F(SingleInstanceDevice, StartDuringAnotherStartUpWaitsForTheMutex) {
    Steered first({"start", "Talkmesh"});
    ASSERT_EQ(first.line(), "alone"); // its window exists, the start-up mutex is still held
    Steered second({"start", "Talkmesh", "magic_on"});
    // The release must come after the second start is blocked. Otherwise the second could find the
    // mutex free, and the test would pass without any waiting having taken place.
    ASSERT_TRUE(waits_in_device(second.pid()));
    first.tell("release");
    EXPECT_EQ(first.line(), "released");
    EXPECT_EQ(second.line(), "handed over");
    EXPECT_EQ(second.wait(), 0);
    // The order of the first's two lines is fixed: it prints "released" before it returns to its
    // message loop, and the handed-over line is taken in that loop.
    EXPECT_EQ(first.line(), "received 0 magic_on");
}

TEST_F(SingleInstanceDevice, OwnedOrChildWindowOfTheClassDoesNotCount) {
    // The owner is a top-level window of class "Owner"; its popup and its child have the
    // application's class and the same title. A search by class alone would find them.
    Steered owner({"owned", "Talkmesh"});
    ASSERT_EQ(owner.line(), "ready");
    Steered start({"start", "Talkmesh", "recognize"});
    // "alone" means that the start passed over both windows and went on to make its own, although
    // it had a command line to hand over.
    EXPECT_EQ(start.line(), "alone");
    start.tell("quit");
    EXPECT_EQ(start.wait(), 0);
}

TEST_F(SingleInstanceDevice, DialogTitledWithTheNameIsBroughtToTheFront) {
    Steered dialog({"dialog", "Talkmesh"});
    ASSERT_EQ(dialog.line(), "ready");
    // The device takes the two programs' foreground requests in its own order: the other window's
    // must come after the dialog's own.
    ASSERT_TRUE(comes_to_front("Dialog"));
    Steered other({"window", "Other"}); // takes the foreground
    ASSERT_EQ(other.line(), "ready");
    Finished second = run({window_helper(), "start", "Talkmesh", "recognize"});
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(second.out, "handed over\n");
    // The helper reports activation only once its message loop runs, so the dialog's own coming to
    // the front at the start is not printed and "deactivated" is its first line after "ready".
    EXPECT_EQ(dialog.line(), "deactivated"); // when the other window came
    EXPECT_EQ(dialog.line(), "activated");
    std::string row = window_row("Dialog");
    EXPECT_NE(row.find(" yes "), std::string::npos) << row;
    // It is brought to the front, not handed the line.
    dialog.tell("quit");
    // The empty string stands for the end of the output. A WM_COPYDATA sent to the dialog would
    // have left a "received" line before it.
    EXPECT_EQ(dialog.line(), "");
}

TEST_F(SingleInstanceDevice, CrashedFirstInstanceDoesNotBlockTheNextStart) {
    Steered first({"start", "Talkmesh"});
    ASSERT_EQ(first.line(), "alone"); // dies holding the start-up mutex, with its window
    // SIGKILL leaves the process no chance to release the mutex or destroy its window, so both
    // have to be given up by the device.
    first.kill(SIGKILL);
    // The first must be gone before the next start begins, or the next could still find its
    // window.
    first.wait();
    Steered next({"start", "Talkmesh", "recognize"});
    // Reaching "alone" takes both: the mutex could be acquired, and no window of the dead process
    // was found.
    EXPECT_EQ(next.line(), "alone");
    next.tell("quit");
    EXPECT_EQ(next.wait(), 0);
}

TEST_F(SingleInstanceDevice, HungInstanceCostsTheHandOverButNotTheNextStarts) {
    Steered first({"start", "Talkmesh"});
    ASSERT_EQ(first.line(), "alone");
    // The mutex is released before the hang so that the second start gets as far as the send.
    // Otherwise it would be held up at the mutex and test something else.
    first.tell("release");
    ASSERT_EQ(first.line(), "released");
    first.tell("hang");
    ASSERT_EQ(first.line(), "hanging");
    // The send gives up after its time-out; the new process ends as for a found instance.
    Finished second = run({window_helper(), "start", "Talkmesh", "recognize"});
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(second.out, "handed over\n");
    // A hung helper no longer reads its message queue, so "quit" would not end it.
    first.kill(SIGKILL);
    first.wait();
    Steered third({"start", "Talkmesh"});
    EXPECT_EQ(third.line(), "alone");
}

TEST_F(WindowsAcrossProcessesDevice, TwoProcessesSendingToEachOtherAtOnceBothComplete) {
    Steered a({"ping", "PingA", "PingB", "50"});
    Steered b({"ping", "PingB", "PingA", "50"});
    ASSERT_EQ(a.line(), "ready");
    ASSERT_EQ(b.line(), "ready");
    // Each side looks up the other's window on "go". Both must have said "ready" before that, or
    // the first lookup could find nothing and the run would end as failed.
    a.tell("go");
    b.tell("go");
    // Each answer is 2i + 1, computed by a send back into the asking process.
    EXPECT_EQ(a.result_line(), "done 2600");
    EXPECT_EQ(b.result_line(), "done 2600");
}

TEST_F(WindowsAcrossProcessesDevice, CopyDataCrossesCopiedAndPointerMessagesAreRefused) {
    Steered target({"window", "Target"});
    ASSERT_EQ(target.line(), "ready");
    Steered sender({"sender", "Target"});
    ASSERT_EQ(sender.line(), "found");
    sender.tell("copy hello there");
    EXPECT_EQ(sender.line(), "ok 1");
    // 7 is the dwData the sender sets. The text crosses as UTF-16, and the target takes its length
    // from cbData / 2, not from a terminator.
    EXPECT_EQ(target.line(), "received 7 hello there");
    // Without text the sender passes cbData 0. The message must still arrive, which is why the
    // expected line ends in a blank after the 7.
    sender.tell("copy");
    EXPECT_EQ(sender.line(), "ok 1");
    EXPECT_EQ(target.line(), "received 7 ");
    // The sender passes 64 * 1024 + 1 = 65537 bytes, one more than 64 KiB. Error 87 is
    // ERROR_INVALID_PARAMETER.
    sender.tell("too-big");
    EXPECT_EQ(sender.line(), "failed 87");
    // This sends WM_SETTEXT, whose lParam is an address that means nothing in the target process.
    sender.tell("pointer");
    EXPECT_EQ(sender.line(), "failed 87");
    // 1026 is WM_USER + 2, which the target answers with twice its wParam; the sender passes 21
    // each time. It also shows that the refusals left the connection usable.
    sender.tell("send 1026"); // plain values: 21 doubled
    EXPECT_EQ(sender.line(), "ok 42");
}

TEST_F(WindowsAcrossProcessesDevice, CloseCrossesAndLaterSendsFindTheWindowGone) {
    Steered target({"window", "Target"});
    ASSERT_EQ(target.line(), "ready");
    Steered sender({"sender", "Target"});
    ASSERT_EQ(sender.line(), "found");
    // The target prints "closed" and destroys its window, which posts the quit message and ends
    // its loop, hence the exit code 0 below.
    sender.tell("send 16"); // WM_CLOSE
    EXPECT_EQ(sender.line(), "ok 0");
    EXPECT_EQ(target.line(), "closed");
    EXPECT_EQ(target.wait(), 0);
    sender.tell("send 1026");
    // The sender keeps the handle it found at the start and does not look the class up again. 1400
    // is ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(sender.line(), "failed 1400");
}

TEST_F(WindowsAcrossProcessesDevice, SendToDeadOrHungProcessReturns) {
    Steered hung({"window", "Hung"});
    ASSERT_EQ(hung.line(), "ready");
    Steered dead({"window", "Dead"});
    ASSERT_EQ(dead.line(), "ready");
    Steered to_hung({"sender", "Hung"});
    ASSERT_EQ(to_hung.line(), "found");
    Steered to_dead({"sender", "Dead"});
    ASSERT_EQ(to_dead.line(), "found");

    hung.tell("hang");
    // The window "Dead" came up after this one, so a line about activation may precede the answer;
    // result_line() is used where that can happen. Only after "hanging" is it certain that the
    // next send stays unanswered.
    ASSERT_EQ(hung.result_line(), "hanging");
    to_hung.tell("send 1026");
    // 1460 is ERROR_TIMEOUT: the sender gives each send 2000 ms.
    EXPECT_EQ(to_hung.line(), "failed 1460");

    dead.kill(SIGKILL);
    dead.wait();
    to_dead.tell("send 1026");
    EXPECT_EQ(to_dead.line(), "failed 1400");
    // A send already waiting on a process that dies is answered too.
    to_hung.tell("send 1026");
    hung.kill(SIGKILL);
    // The kill races with the send and its time-out, so the error may differ from run to run. What
    // counts is that the sender gets an answer at all.
    EXPECT_NE(to_hung.line(), "");
}

TEST_F(WindowsAcrossProcessesDevice, PostsArriveInOrder) {
    Steered target({"window", "Target"});
    ASSERT_EQ(target.line(), "ready");
    Steered sender({"sender", "Target"});
    ASSERT_EQ(sender.line(), "found");
    sender.tell("post 300");
    EXPECT_EQ(sender.line(), "posted"); // the pointer-carrying post among them was refused
    // The target reports when the 300th post is handled, or at once if it already was, so this may
    // come before or after the last post. Each post carries its index, 0 to 299, and is compared
    // with the next one expected.
    target.tell("expect 300");
    EXPECT_EQ(target.line(), "in order 300");
}

TEST_F(WindowsAcrossProcessesDevice, AnotherProcessesWindowIsReadAndBroughtToTheFront) {
    Steered target({"window", "Target", "Title"});
    ASSERT_EQ(target.line(), "ready");
    Steered other({"window", "Other"}); // takes the foreground
    ASSERT_EQ(other.line(), "ready");
    EXPECT_EQ(target.line(), "deactivated");
    Steered sender({"sender", "Target"});
    ASSERT_EQ(sender.line(), "found");
    sender.tell("info");
    // The fields are class, title, visibility and parent, read by a process that does not own the
    // window.
    EXPECT_EQ(sender.line(), "Target|Title|visible|no parent");
    sender.tell("foreground");
    EXPECT_EQ(sender.line(), "foreground");
    EXPECT_EQ(target.line(), "activated");
    EXPECT_EQ(other.line(), "deactivated");

    // The columns are split at blanks, so the title is a single word here.
    std::istringstream row(window_row("Target"));
    std::string hwnd, pid, visible, foreground, cls, title;
    row >> hwnd >> pid >> visible >> foreground >> cls >> title;
    EXPECT_EQ(pid, std::to_string(target.pid()));
    EXPECT_EQ(visible, "yes");
    EXPECT_EQ(foreground, "yes");
    EXPECT_EQ(title, "Title");
    // The window goes with its process.
    target.kill(SIGKILL);
    // The sender must ask after the process has ended; until then the window could still be there.
    target.wait();
    sender.tell("info");
    // The sender still uses the old handle. Class and title now read as empty, which leaves
    // nothing before and between the first two bars.
    EXPECT_EQ(sender.line(), "||hidden|no parent");
}

TEST_F(WindowsAcrossProcessesDevice, AMinimizedWindowHandsTheForegroundToTheWindowBelowIt) {
    Steered below({"window", "Below"});
    ASSERT_EQ(below.line(), "ready");
    Steered front({"window", "Front"});
    ASSERT_EQ(front.line(), "ready");
    // This line must be read first: it comes from the front window's start and would otherwise be
    // taken for the effect of minimizing.
    EXPECT_EQ(below.line(), "deactivated");
    front.tell("minimize");
    EXPECT_EQ(below.line(), "activated");
    std::istringstream row(window_row("Below"));
    std::string hwnd, pid, visible, foreground;
    row >> hwnd >> pid >> visible >> foreground;
    EXPECT_EQ(foreground, "yes");
}

using WindowLimitsDevice = DeviceTest;

TEST_F(WindowLimitsDevice, WindowsBeyondAProgramsShareFailWhereTheProgramSeesIt) {
    // 70 windows are asked for, 6 more than one program may have. The helper stops at the first
    // refusal, so it reports one error and keeps the 64 it made.
    Steered many({"many", "Many", "70"});
    EXPECT_EQ(many.result_line(), "made 64");
    EXPECT_EQ(many.result_line(), "refused 8"); // ERROR_NOT_ENOUGH_MEMORY
    EXPECT_NE(window_row("Many"), "");
    // The helper destroys one window and makes another, which shows that a destroyed window gives
    // its place back.
    many.tell("again");
    EXPECT_EQ(many.result_line(), "made again");
    many.tell("quit");
    EXPECT_EQ(many.wait(), 0);
}

// Joins the device's windows as a bare connection does; the handle space it was given.
std::uint32_t join_windows(int fd) {
    namespace wire = platform::wire;
    wire::Writer hello(platform::window_wire::kWindowHello, 2);
    const auto& bytes = hello.finish();
    // MSG_NOSIGNAL turns a closed connection into an error return; a SIGPIPE would end the whole
    // test process. A partly sent greeting counts as failed too.
    if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
        return 0;
    std::vector<std::uint8_t> got;
    // The answer comes over a stream and may arrive in pieces, so bytes are gathered until the
    // header and 8 bytes of content are there.
    while (got.size() < wire::kHeaderSize + 8) {
        pollfd p{fd, POLLIN, 0};
        // The 60 seconds hold for each piece, not for the whole answer. A time-out returns 0, the
        // same value as for "no handle space", and callers treat both as failed.
        if (poll(&p, 1, 60000) <= 0)
            return 0;
        std::uint8_t chunk[64];
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return 0;
        got.insert(got.end(), chunk, chunk + n);
    }
    // The reader starts behind the header; the handle space is the first value of the content.
    wire::Reader r(got.data() + wire::kHeaderSize, got.size() - wire::kHeaderSize);
    return r.u32();
}

TEST_F(WindowLimitsDevice, ProgramBeyondTheLastHandleSpaceIsToldItsWindowsFail) {
    std::vector<int> others;
    // 255 connections take the handle spaces 1 to 255 between them; 0 is not a space but the
    // answer when none is left.
    for (int i = 0; i < 255; ++i) {
        int fd = connect_to_device();
        ASSERT_GE(fd, 0);
        others.push_back(fd);
        ASSERT_TRUE(greet(fd));
        ASSERT_NE(join_windows(fd), 0u) << i;
    }
    Steered late({"many", "Late", "1"});
    // The helper itself connects and runs as usual; only making a window fails, with the same
    // error 8 as for a program over its share.
    EXPECT_EQ(late.result_line(), "made 0");
    EXPECT_EQ(late.result_line(), "refused 8");
    late.tell("quit");
    EXPECT_EQ(late.wait(), 0);
    // The connections stay open until the late program has ended, because a closed one gives its
    // space back.
    for (int fd : others)
        close(fd);
}

} // namespace
} // namespace device_test
