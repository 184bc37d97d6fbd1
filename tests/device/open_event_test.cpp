// OpenEventW and OpenMutexW: only an object of that kind that exists is opened; it is the same
// object, and opening a mutex does not take it.
#include "tests/device/device_fixture.h"

#include "platform/kernel.h"

namespace device_test {
namespace {

using OpenEventDevice = DeviceTest;

TEST_F(OpenEventDevice, OpensOnlyAnEventThatExistsAndGivesThatEvent) {
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Nobody"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u""), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    {
        Handle event(CreateEventW(nullptr, TRUE, FALSE, u"Somebody"));
        ASSERT_TRUE(event);
        Handle opened(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Somebody"));
        ASSERT_TRUE(opened);
        ASSERT_TRUE(SetEvent(opened.get()));
        EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);

        // A mutex's name names no event.
        Handle mutex(CreateMutexW(nullptr, FALSE, u"AMutex"));
        ASSERT_TRUE(mutex);
        EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"AMutex"), nullptr);
    }
    // The event went with its last handle, and opening does not make it again.
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Somebody"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(OpenEventDevice, OpensOnlyAMutexThatExistsWithoutTakingIt) {
    EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Nobody"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    {
        Handle event(CreateEventW(nullptr, TRUE, FALSE, u"AnEvent"));
        EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"AnEvent"), nullptr);
    }
    Handle mutex(CreateMutexW(nullptr, FALSE, u"Zarni Talkmesh"));
    ASSERT_TRUE(mutex);
    {
        Handle opened(OpenMutexW(SYNCHRONIZE, FALSE, u"Zarni Talkmesh"));
        ASSERT_TRUE(opened);
        EXPECT_EQ(WaitForSingleObject(opened.get(), 0), WAIT_OBJECT_0) << "it was free";
        // Taken through one handle, it is released through the other, once.
        EXPECT_TRUE(ReleaseMutex(mutex.get()));
        EXPECT_FALSE(ReleaseMutex(opened.get()));
    }
    mutex.close();
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Zarni Talkmesh"), nullptr)
        << "gone with its last handle";
}

} // namespace
} // namespace device_test
