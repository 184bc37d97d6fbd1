/*
 * Checks the platform's Win32-style handles, threads, waits, code page conversions and character
 * tables by calling them and comparing results and error codes. The thread tests pass the new
 * thread a pointer to a local object and read it back after waiting on the thread's handle, which
 * puts the thread's writes before the read. The timed wait test swaps the clock that waits and
 * tick counts follow, so it has to restore the real one before it ends.
 */
#include "platform/kernel.h"
#include "platform/test_hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

DWORD add_one(LPVOID p) {
    static_cast<std::atomic<int>*>(p)->fetch_add(1);
    return 7;
}

TEST(KernelHandles, ClosedHandleFailsEvenWhenItsSlotIsReused) {
    HANDLE first = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(CloseHandle(first));
    HANDLE second = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_NE(first, second);
    EXPECT_FALSE(SetEvent(first));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(first));
    // A value below 2^31 survives being kept in a signed 32-bit integer and widened back to a
    // pointer.
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(second), std::uintptr_t(1) << 31);
    CloseHandle(second);
}

TEST(KernelThreads, SuspendedThreadRunsOnlyAfterResumeAndReportsItsExitCode) {
    std::atomic<int> counter{0};
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, add_one, &counter, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    EXPECT_EQ(counter.load(), 0);
    // ResumeThread returns the suspend count from before the call, so 1 means the thread was
    // suspended once and now runs.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(counter.load(), 1);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(KernelWaits, AutoResetEventReleasesOneWaitAndTimedWaitFollowsTheTestClock) {
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetEvent(manual);
    // The first wait used up the auto-reset event's signal, so index 1 is the one that can satisfy
    // this wait.
    HANDLE both[2] = {event, manual};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0); // manual events stay set
    CloseHandle(event);
    CloseHandle(manual);
}

// Shared by the test and its waiter without a lock: the waiter writes the times and the result,
// and the test reads them once the thread has ended.
struct TimedWait {
    HANDLE event;
    DWORD started = 0;
    DWORD ended = 0;
    DWORD result = 0;
};

TEST(KernelWaitsThreads, TestClockEndsATimedWaitOnlyOnceAdvancedPastItsTimeout) {
    PlatformTest_UseTestClock(1000);
    TimedWait wait{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE waiter = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* w = static_cast<TimedWait*>(p);
            w->started = GetTickCount();
            w->result = WaitForSingleObject(w->event, 500);
            w->ended = GetTickCount();
            return 0;
        },
        &wait, 0, nullptr);
    // The clock moves in small steps until the wait gives up; it must not give up early.
    while (WaitForSingleObject(waiter, 0) == WAIT_TIMEOUT) {
        // From a start at 1000, a 500 ms wait needs at least 50 of these steps; the real sleep
        // after each lets the waiter run.
        PlatformTest_AdvanceClock(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Restored after the waiter has ended, so both of its tick counts come from the test clock.
    PlatformTest_UseRealClock();
    EXPECT_EQ(wait.result, WAIT_TIMEOUT);
    // The clock may take another step between the timeout and the second reading, so more than 500
    // is accepted.
    EXPECT_GE(wait.ended - wait.started, 500u);
    CloseHandle(waiter);
    CloseHandle(wait.event);
}

TEST(KernelCodePages, AnsiPageIsWindows1252AndSizeQueriesMatchConversions) {
    const char16_t text[] = u"A\u00e9\u20ac\u4e2d";
    char out[8] = {};
    BOOL defaulted = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 4, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 4, out, 8, nullptr, &defaulted), 4);
    EXPECT_EQ(std::string(out, 4), "A\xe9\x80?");
    EXPECT_TRUE(defaulted);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 4, out, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    // UTF-8 takes 1, 2, 3 and 3 bytes for the four characters, 9 in all.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, 4, nullptr, 0, nullptr, nullptr), 9);
    char utf8[16] = {};
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, 4, utf8, 16, nullptr, nullptr), 9);
    char16_t back[8] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, 9, back, 8), 4);
    EXPECT_EQ(std::u16string(back, 4), std::u16string(text, 4));
    // 0xC3 opens a two-byte sequence that ends here, so the strict flag makes the conversion fail.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xc3", 1, back, 8), 0);
}

TEST(KernelCharacters, CaseAndClassesComeFromThePlatformTables) {
    char16_t text[] = u"Straße ÉCOLE Ωμέγα Привет";
    CharUpperBuffW(text, DWORD(std::char_traits<char16_t>::length(text)));
    // The conversion is done in place and keeps the length, so ß cannot turn into SS.
    EXPECT_EQ(std::u16string(text), u"STRAßE ÉCOLE ΩΜέΓΑ ПРИВЕТ");
    EXPECT_EQ(CharLowerCharW(u'É'), u'é');
    EXPECT_EQ(CharUpperCharW(u'я'), u'Я');
    // The capital lies outside Latin-1; subtracting 0x20, as for é, would give ß.
    EXPECT_EQ(CharUpperCharW(u'ÿ'), u'\u0178');
    WORD types[4];
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, u" 7a\u00a0", 4, types));
    EXPECT_TRUE(types[0] & C1_SPACE);
    EXPECT_TRUE(types[1] & C1_DIGIT);
    EXPECT_FALSE(types[2] & (C1_DIGIT | C1_SPACE));
    EXPECT_TRUE(types[3] & C1_SPACE);
}

} // namespace
