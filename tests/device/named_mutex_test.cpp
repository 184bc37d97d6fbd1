/*
 * Checks that a mutex is owned by a thread, whatever handles are open: what a waiter sees when the
 * owner ends or its process is killed, and how repeated acquisitions are counted. Both abandonment
 * tests keep one order: the owner reports that it holds the mutex, a waiter blocks,
 * wait_until_waiting confirms that, and only then is the owner ended.
 */
#include "tests/device/device_fixture.h"

#include "platform/kernel.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace device_test {
namespace {

using NamedMutexDevice = DeviceTest;

// Handed to the thread by pointer, so it must stay alive until the thread ends: finish is read
// after held is set. The handles are borrowed and take_and_end closes neither.
struct OwnerThread {
    const char16_t* name;
    HANDLE held;   // set once the mutex is taken
    HANDLE finish; // the thread ends, without releasing, once this is set
};

DWORD take_and_end(LPVOID raw) {
    auto* o = static_cast<OwnerThread*>(raw);
    HANDLE m = CreateMutexW(nullptr, FALSE, o->name);
    if (WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0)
        return 1;
    CloseHandle(m); // closing the handle does not give the mutex up
    SetEvent(o->held);
    WaitForSingleObject(o->finish, INFINITE);
    return 0;
}

TEST_F(NamedMutexDevice, ThreadThatEndsHoldingItAbandonsItToTheWaiter) {
    const char16_t* name = u"Held by a thread";
    Handle mutex(CreateMutexW(nullptr, FALSE, name));
    ASSERT_TRUE(mutex);
    Handle held(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Handle finish(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OwnerThread owner{name, held.get(), finish.get()};
    Handle thread(CreateThread(nullptr, 0, take_and_end, &owner, 0, nullptr));
    // Without this wait, the poll below could run before the owner has taken the mutex.
    ASSERT_EQ(WaitForSingleObject(held.get(), INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_TIMEOUT);

    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] {
        result = WaitForSingleObject(mutex.get(), INFINITE);
        // An abandoned result still grants ownership. If the waiter ended without this release, it
        // would abandon the mutex again and the later poll would not see WAIT_OBJECT_0.
        ReleaseMutex(mutex.get());
    });
    ASSERT_TRUE(wait_until_waiting(1));
    SetEvent(finish.get());
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_ABANDONED);
    EXPECT_EQ(WaitForSingleObject(thread.get(), INFINITE), WAIT_OBJECT_0);

    // Abandonment is reported once; the next owner takes it plainly.
    EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex.get()));
}

TEST_F(NamedMutexDevice, ProcessThatDiesHoldingItAbandonsItToTheWaiter) {
    Child holder({helper_program(), "hold-mutex", "Held by a process"});
    ASSERT_EQ(holder.read_line(), "held");
    Handle mutex(CreateMutexW(nullptr, TRUE, u"Held by a process"));
    ASSERT_TRUE(mutex);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // Asking for it initially owned does not take it from the holder.
    EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_TIMEOUT);

    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] {
        result = WaitForSingleObject(mutex.get(), INFINITE);
        ReleaseMutex(mutex.get());
    });
    ASSERT_TRUE(wait_until_waiting(1));
    // SIGKILL gives the holder no chance to release the mutex itself.
    holder.kill(SIGKILL);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_ABANDONED);
    // 128 plus the signal number, so 137 for signal 9: the helper was killed and did not exit by
    // itself.
    EXPECT_EQ(holder.wait().exit_code, 128 + SIGKILL);
}

TEST_F(NamedMutexDevice, RecursiveOwnershipNeedsAsManyReleasesAsAcquisitions) {
    Handle mutex(CreateMutexW(nullptr, TRUE, u"Recursive"));
    ASSERT_TRUE(mutex);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    // Creating the mutex owned was the first acquisition; these two waits make three, the count
    // the loop below starts from.
    ASSERT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(mutex.get(), INFINITE), WAIT_OBJECT_0);

    // Tries a release and then a poll from a new thread, because the owner's own wait would
    // succeed recursively. The foreign release has to fail each time, even once the mutex is free,
    // as the new thread owns nothing yet. If the poll gets the mutex, it is given back so that it
    // is not abandoned.
    auto other_thread_gets_it = [&] {
        DWORD got = WAIT_FAILED;
        BOOL released_foreign = TRUE;
        std::thread other([&] {
            released_foreign = ReleaseMutex(mutex.get());
            got = WaitForSingleObject(mutex.get(), 0);
            if (got == WAIT_OBJECT_0)
                ReleaseMutex(mutex.get());
        });
        other.join();
        EXPECT_FALSE(released_foreign) << "a thread released a mutex it does not own";
        return got == WAIT_OBJECT_0;
    };
    // At 3, 2 and 1 holds the other thread is still shut out; only after the third release does it
    // get the mutex.
    for (int held = 3; held > 0; --held) {
        EXPECT_FALSE(other_thread_gets_it()) << "still held " << held << " times";
        EXPECT_TRUE(ReleaseMutex(mutex.get()));
    }
    EXPECT_TRUE(other_thread_gets_it());
    // The count is back at zero, so a fourth release fails.
    EXPECT_FALSE(ReleaseMutex(mutex.get()));
}

} // namespace
} // namespace device_test
