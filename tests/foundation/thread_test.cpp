#include "foundation/critical_section.h"
#include "foundation/event.h"
#include "foundation/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Waits for the event, then ends; counts how often it ran.
class Worker : public os::Thread {
public:
    os::Event go{true};
    std::atomic<int> runs{0};

protected:
    void run() override {
        go.wait();
        runs.fetch_add(1);
    }
};

TEST(WorkerThreads, WaitTerminationTimesOutWhileRunningAndTheObjectCanStartAgain) {
    Worker worker;
    EXPECT_TRUE(worker.wait_termination(0)); // idle
    ASSERT_TRUE(worker.start());
    EXPECT_FALSE(worker.start()); // refused while running
    EXPECT_FALSE(worker.wait_termination(0));
    worker.go.set();
    EXPECT_TRUE(worker.wait_termination(-1));
    EXPECT_EQ(worker.runs.load(), 1);
    ASSERT_TRUE(worker.start()); // ended: ready for a new start
    EXPECT_TRUE(worker.wait_termination(-1));
    EXPECT_EQ(worker.runs.load(), 2);
}

TEST(WorkerThreads, ThreadThatEndsByItselfCanBeStartedAgainWithoutAWait) {
    Worker worker;
    worker.go.set();
    ASSERT_TRUE(worker.start());
    // Once its body has returned the thread ends at some moment of its own; from then on a start
    // succeeds. A start that never does, however long the first thread has been gone, is the fault.
    bool restarted = false;
    for (int tries = 0; tries < 10000 && !restarted; ++tries) {
        restarted = worker.runs.load() > 0 && worker.start();
        if (!restarted)
            Sleep(1);
    }
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(worker.wait_termination(-1));
    EXPECT_EQ(worker.runs.load(), 2);
}

// The body raises its own priority, as the audio threads do, and reads back the platform value.
class SelfRaising : public os::Thread {
public:
    explicit SelfRaising(int level) : level_(level) {}
    bool ok = false;
    int seen = -1;

protected:
    void run() override {
        ok = set_priority(level_);
        seen = GetThreadPriority(GetCurrentThread());
    }

private:
    int level_;
};

TEST(WorkerThreads, PriorityLevelsAreClampedToTheTable) {
    struct Case {
        int level;
        int platform;
    };
    for (Case c : {Case{7, THREAD_PRIORITY_HIGHEST}, Case{-9, THREAD_PRIORITY_LOWEST},
                   Case{1, THREAD_PRIORITY_ABOVE_NORMAL}, Case{-1, THREAD_PRIORITY_BELOW_NORMAL},
                   Case{0, THREAD_PRIORITY_NORMAL}}) {
        SelfRaising worker(c.level);
        ASSERT_TRUE(worker.start());
        ASSERT_TRUE(worker.wait_termination(-1));
        EXPECT_TRUE(worker.ok) << c.level;
        EXPECT_EQ(worker.seen, c.platform) << c.level;
    }
}

TEST(WorkerThreads, TerminationFlagIsSeenByTheBody) {
    class Poller : public os::Thread {
    protected:
        void run() override {
            while (!termination_requested())
                Sleep(1);
        }
    } poller;
    ASSERT_TRUE(poller.start());
    poller.request_termination();
    EXPECT_TRUE(poller.wait_termination(-1));
}

TEST(Locks, CriticalSectionIsRecursive) {
    // The owner takes the section again without blocking itself, and leaving the inner level
    // keeps it: another thread gets in only once the outer level is left too.
    os::CriticalSection section;
    os::Event trying(true);
    std::atomic<bool> other_inside{false};
    std::thread other;
    {
        os::ScopeLock outer(&section);
        { os::ScopeLock inner(&section); }
        other = std::thread([&] {
            trying.set();
            os::ScopeLock lock(&section);
            other_inside.store(true);
        });
        trying.wait();
        // Ample time for a section that the inner release had freed to let it in.
        for (int i = 0; i < 50 && !other_inside.load(); ++i)
            Sleep(1);
        EXPECT_FALSE(other_inside.load());
    }
    other.join();
    EXPECT_TRUE(other_inside.load());
}

} // namespace
