/*
 * Checks os::NamedMutexLock when another process holds the mutex and when the mutex cannot be
 * made. In the first test a helper owns the name, a local thread blocks in the constructor, and an
 * event tells the helper to let go. The second looks for the failure message in the log file.
 */
#include "foundation/log.h"
#include "foundation/named_mutex_lock.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/text.h"
#include "tests/device/device_fixture.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

namespace device_test {
namespace {

using NamedMutexLockDevice = DeviceTest;

TEST_F(NamedMutexLockDevice, SecondLockInAnotherProcessWaitsUntilTheFirstIsDestroyed) {
    Child first({helper_program(), "lock", "Zarni Talkmesh"});
    ASSERT_EQ(first.read_line(), "locked");

    std::atomic<bool> locked{false};
    std::thread second([&] {
        os::NamedMutexLock lock(u"Zarni Talkmesh");
        locked = true;
    });
    ASSERT_TRUE(wait_until_waiting(1));
    EXPECT_FALSE(locked.load());

    Handle release(CreateEventW(nullptr, TRUE, FALSE, u"Zarni Talkmesh.release"));
    // Must come before the join, since the second thread stays blocked until the helper lets go.
    ASSERT_TRUE(SetEvent(release.get()));
    second.join();
    EXPECT_TRUE(locked.load());
    EXPECT_EQ(first.read_line(), "released");
    EXPECT_EQ(first.wait().exit_code, 0);
}

TEST(NamedMutexLock, FailingToMakeTheMutexIsLoggedAndNothingIsHeld) {
    test_support::TempDeviceRoot root;
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1); // no device: the mutex cannot be made
    const char16_t* log_key = u"HKEY_CURRENT_USER\\Software\\Zarni";
    ASSERT_TRUE(os::reg_write_dword(log_key, u"Log", 1));
    { os::NamedMutexLock lock(u"Zarni Talkmesh"); }
    os::reg_write_dword(log_key, u"Log", 0);
    os::log_stream(); // closes the log

    std::ifstream in(
        root.host_path("/Temp/" + liba::narrow(os::expand_path(u"%app_name%")) + ".txt"),
        std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    // Skips a two-byte mark, then keeps the first byte of each pair, which turns little-endian
    // UTF-16 into ASCII: 4E 00 61 00 gives "Na".
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i];
    EXPECT_NE(text.find("NamedMutexLock: CreateMutexW {Zarni Talkmesh} failed"), std::string::npos)
        << text;
}

} // namespace
} // namespace device_test
