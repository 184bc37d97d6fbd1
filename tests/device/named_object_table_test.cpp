/*
 * Drives NamedObjectTable directly: programs and threads are plain numbers, and time is a value
 * passed in. A wait that can be settled at once returns its result; one that has to block returns
 * nothing and is kept by the table. A later change, such as a release, a pulse, a departed program
 * or an expired deadline, settles it, and take_finished hands over the result. The tests therefore
 * queue a wait, change the state and then collect.
 */
#include "device/server/named_object_table.h"

#include "platform/kernel.h"
#include "platform/mapping.h"

#include <gtest/gtest.h>

namespace device {
namespace {

constexpr PeerId kA = 1, kB = 2;
// Both programs use the same thread number, so an owner is told apart by program and thread
// together.
constexpr std::uint32_t kThread = 0x100, kOtherThread = 0x101;

class NamedObjectTableTest : public ::testing::Test {
protected:
    // An error is recorded as a failure here, so callers use the handle without checking it again.
    std::uint32_t event(PeerId peer, const std::u16string& name, bool manual, bool state) {
        CreateResult r = table.create_event(peer, manual, state, name);
        EXPECT_EQ(r.error, 0u);
        return r.handle;
    }
    std::uint32_t mutex(PeerId peer, std::uint32_t thread, const std::u16string& name, bool own) {
        CreateResult r = table.create_mutex(peer, thread, own, name);
        EXPECT_EQ(r.error, 0u);
        return r.handle;
    }
    // The request number comes back in the FinishedWait, so tests that need to recognise a kept
    // wait pass their own. An empty result means the wait was kept.
    std::optional<FinishedWait> wait(PeerId peer, std::uint32_t thread, bool all,
                                     std::vector<std::uint32_t> handles,
                                     std::uint32_t ms = INFINITE, std::uint32_t request = 1) {
        return table.wait(peer, request, thread, all, ms, handles, now);
    }
    NamedObjectTable table;
    // Read once for each test, so deadlines are exact offsets from it and no real time has to
    // pass.
    Clock::time_point now = Clock::now();
};

TEST_F(NamedObjectTableTest, HandlesBelongToTheProgramThatOpenedThem) {
    std::uint32_t a = event(kA, u"E", true, true);
    // The same number means nothing for another program.
    EXPECT_EQ(table.modify_event(kB, a, EVENT_RESET), std::uint32_t(ERROR_INVALID_HANDLE));
    auto refused = wait(kB, kThread, false, {a}, 0);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result, WAIT_FAILED);
    EXPECT_EQ(refused->error, std::uint32_t(ERROR_INVALID_HANDLE));
    table.close_handle(kB, a); // ignored
    EXPECT_EQ(table.objects().size(), 1u);
}

TEST_F(NamedObjectTableTest, WaitAllTakesNothingUntilEveryObjectIsReady) {
    std::uint32_t e = event(kA, u"E", false, true);
    std::uint32_t m = mutex(kB, kThread, u"M", true);
    std::uint32_t m_a = mutex(kA, kThread, u"M", false);
    // The event is set but M is owned by a thread of the other program, so request 9 is kept.
    EXPECT_FALSE(wait(kA, kThread, true, {e, m_a}, INFINITE, 9));
    // The event stays set while the wait-all is kept: another wait still gets it.
    auto other = wait(kA, kOtherThread, false, {e}, 0, 10);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->result, WAIT_OBJECT_0);
    // The poll just consumed the event, so it is set again. M is still held, and the wait-all must
    // stay unfinished.
    EXPECT_EQ(table.modify_event(kA, e, EVENT_SET), 0u);
    EXPECT_TRUE(table.take_finished().empty());

    // Now both objects are ready, and request 9 takes the event and the mutex in one step.
    EXPECT_EQ(table.release_mutex(kB, m, kThread), 0u);
    auto done = table.take_finished();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].request, 9u);
    EXPECT_EQ(done[0].result, WAIT_OBJECT_0);
    // Of the two handles only m_a is a mutex, so the count is 1.
    EXPECT_EQ(done[0].mutexes_taken, 1u);
    auto e_again = wait(kA, kOtherThread, false, {e}, 0);
    EXPECT_EQ(e_again->result, WAIT_TIMEOUT) << "the auto-reset event was not taken";
}

TEST_F(NamedObjectTableTest, PulseReleasesOnlyTheWaitsPresent) {
    std::uint32_t manual = event(kA, u"Manual", true, false);
    EXPECT_FALSE(wait(kA, kThread, false, {manual}, INFINITE, 1));
    EXPECT_FALSE(wait(kA, kOtherThread, false, {manual}, INFINITE, 2));
    // The pulse ends both kept waits and leaves the event clear, so the poll that follows times
    // out.
    EXPECT_EQ(table.modify_event(kA, manual, EVENT_PULSE), 0u);
    EXPECT_EQ(table.take_finished().size(), 2u);
    EXPECT_EQ(wait(kA, kThread, false, {manual}, 0)->result, WAIT_TIMEOUT);
}

TEST_F(NamedObjectTableTest, ProgramThatGoesAwayAbandonsItsMutexesAndEndsItsWaits) {
    std::uint32_t held = mutex(kA, kThread, u"M", true);
    std::uint32_t e = event(kA, u"E", true, false);
    EXPECT_FALSE(wait(kA, kOtherThread, false, {e}));
    std::uint32_t m_b = mutex(kB, kThread, u"M", false);
    EXPECT_FALSE(wait(kB, kThread, false, {m_b}, INFINITE, 5));
    (void)held;

    // One call has to pass M to B's wait as abandoned, drop A's own kept wait without an answer,
    // and give up A's handles.
    table.peer_gone(kA);
    auto done = table.take_finished();
    ASSERT_EQ(done.size(), 1u) << "only B's wait ends with an answer";
    EXPECT_EQ(done[0].peer, kB);
    EXPECT_EQ(done[0].result, WAIT_ABANDONED);
    // The event had only A's handle and is gone; the mutex lives on with B's.
    ASSERT_EQ(table.objects().size(), 1u);
    EXPECT_EQ(table.objects()[0]->name, u"M");
    // The abandoned result made B's thread the owner, so its release succeeds.
    EXPECT_EQ(table.release_mutex(kB, m_b, kThread), 0u);
}

TEST_F(NamedObjectTableTest, ThreadEndAbandonsOnlyThatThreadsMutexes) {
    std::uint32_t first = mutex(kA, kThread, u"First", true);
    std::uint32_t second = mutex(kA, kOtherThread, u"Second", true);
    table.thread_ended(kA, kThread);
    // The inner call gives B its own handle to the mutex first. The poll then takes it, which
    // makes B's thread the new owner.
    EXPECT_EQ(wait(kB, kThread, false, {mutex(kB, kThread, u"First", false)}, 0)->result,
              WAIT_ABANDONED);
    EXPECT_EQ(wait(kB, kThread, false, {mutex(kB, kThread, u"Second", false)}, 0)->result,
              WAIT_TIMEOUT);
    // First now belongs to B's thread, so A is refused although its handle is still open and the
    // thread number is the same.
    EXPECT_EQ(table.release_mutex(kA, first, kThread), std::uint32_t(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(table.release_mutex(kA, second, kOtherThread), 0u);
}

TEST_F(NamedObjectTableTest, RefusesWhatHasNoAnswer) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> handles;
        bool all;
        std::uint32_t error;
    };
    // Manual-reset and set, so no case can fail merely for lack of a signal, and the poll after
    // the loop still finds it set.
    std::uint32_t e = event(kA, u"E", true, true);
    CreateResult mapping = table.create_mapping(kA, PAGE_READWRITE, 520, u"Block");
    ASSERT_EQ(mapping.error, 0u);
    // The list of 65 is one over the Win32 limit of 64 handles. In {e, 999} the set event comes
    // first, yet the wait is refused, so one ready object does not excuse a bad handle after it.
    const Case cases[] = {
        {"no handles", {}, false, ERROR_INVALID_PARAMETER},
        {"one object twice in a wait-all", {e, e}, true, ERROR_INVALID_PARAMETER},
        {"a mapping", {mapping.handle}, false, ERROR_INVALID_HANDLE},
        {"an unknown handle", {e, 999}, false, ERROR_INVALID_HANDLE},
        {"too many handles", std::vector<std::uint32_t>(65, e), false, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        auto r = wait(kA, kThread, c.all, c.handles, 0);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->result, WAIT_FAILED) << c.what;
        EXPECT_EQ(r->error, c.error) << c.what;
    }
    // Once twice is fine when any one will do.
    EXPECT_EQ(wait(kA, kThread, false, {e, e}, 0)->result, WAIT_OBJECT_0);

    // 261 units is one more than MAX_PATH, and the name is refused for its length.
    EXPECT_EQ(table.create_event(kA, true, true, std::u16string(261, u'x')).error,
              std::uint32_t(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(table.create_mutex(kA, kThread, false, u"").error,
              std::uint32_t(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(table.create_mapping(kA, PAGE_READWRITE, 0, u"Zero").error,
              std::uint32_t(ERROR_INVALID_PARAMETER));
    // The shift is done in 64 bits because the size, 1 TiB, does not fit in 32.
    EXPECT_EQ(table.create_mapping(kA, PAGE_READWRITE, 1ull << 40, u"Huge").error,
              std::uint32_t(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(table.create_mapping(kA, 0x40, 520, u"Executable").error,
              std::uint32_t(ERROR_INVALID_PARAMETER));
}

TEST_F(NamedObjectTableTest, TimedWaitEndsAtItsDeadline) {
    std::uint32_t e = event(kA, u"E", false, false);
    EXPECT_FALSE(wait(kA, kThread, false, {e}, 250, 4));
    ASSERT_TRUE(table.next_deadline());
    EXPECT_EQ(*table.next_deadline(), now + std::chrono::milliseconds(250));
    // At 249 ms the wait is still kept and at 250 it ends, so the deadline itself counts as
    // expired.
    table.expire(now + std::chrono::milliseconds(249));
    EXPECT_TRUE(table.take_finished().empty());
    table.expire(now + std::chrono::milliseconds(250));
    auto done = table.take_finished();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, WAIT_TIMEOUT);
    // With its only timed wait finished, the table has no deadline left.
    EXPECT_FALSE(table.next_deadline());
}

} // namespace
} // namespace device
