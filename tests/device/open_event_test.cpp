// OpenEventW: only an event that exists is opened; it is the same event.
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

} // namespace
} // namespace device_test
