// Ending a started program: only the very process the device recorded, never a thread or a later
// process that took its number.
#include "device/server/process_start_time.h"
#include "tests/support/end_process.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(EndDeviceProgram, SignalsOnlyTheProcessThatBeganAtTheRecordedTime) {
    test_support::TempDeviceRoot root;
    // A program of this test's device: its environment names the root.
    pid_t child = 0;
    char sleep_program[] = "/bin/sleep";
    char seconds[] = "600";
    char* argv[] = {sleep_program, seconds, nullptr};
    ASSERT_EQ(posix_spawn(&child, sleep_program, nullptr, nullptr, argv, environ), 0);
    const unsigned long long began = device::process_start_time(child);
    ASSERT_NE(began, 0u);
    const std::string pid = std::to_string(child);
    int status = 0;
    // A later process under the same number began at another time; a bad record is no time.
    for (const std::string& other : {std::to_string(began + 1), std::string("0"), std::string("x")})
        test_support::end_device_program(pid, other);
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "still running";
    if (HasFailure()) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return;
    }

    // A thread's id has a /proc entry of its own, and a signal to it reaches its whole process.
    std::atomic<pid_t> thread_id{0};
    std::atomic<bool> done{false};
    std::thread thread([&] {
        thread_id = gettid();
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (thread_id == 0)
        std::this_thread::yield();
    EXPECT_EQ(device::process_start_time(thread_id), 0u) << "a thread is no process";
    done = true;
    thread.join();

    test_support::end_device_program(pid, std::to_string(began));
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(device::process_start_time(child), 0u) << "an ended process has no start time";
}

} // namespace
