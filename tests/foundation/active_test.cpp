// Active objects and their scheduler: completions on the UI thread, cancelling, and the fatal
// reports for a broken protocol.
#include "foundation/active.h"
#include "foundation/log.h"

#include "platform/kernel.h"
#include "platform/test_hooks.h"
#include "tests/support/fatal_report_log.h"
#include "tests/support/temp_device_root.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records its runs in a shared log (by tag) with the thread that ran it.
class Probe : public os::CActive {
public:
    // RunL pushes to both vectors under one hold of the lock, so runs[i] and threads[i] describe
    // the same run.
    struct Log {
        std::mutex lock;
        std::vector<int> runs;
        std::vector<DWORD> threads;
    };
    Probe(Log& log, int tag) : log_(log), tag_(tag) {}
    // An object that is still active when ~CActive runs ends the process with a fatal report. The
    // cancel has to happen here and not in the base, because DoCancel can no longer reach this
    // class once its own destructor is over.
    ~Probe() override {
        if (is_active())
            cancel();
    }
    // The lock is released before on_run is called, since a callback that reads the log through
    // runs() would otherwise lock the same non-recursive mutex twice.
    void RunL() override {
        {
            std::lock_guard<std::mutex> guard(log_.lock);
            log_.runs.push_back(tag_);
            log_.threads.push_back(GetCurrentThreadId());
        }
        if (on_run)
            on_run();
    }
    void DoCancel() override {
        if (on_cancel)
            on_cancel();
    }
    std::function<void()> on_run;
    std::function<void()> on_cancel;

private:
    Log& log_;
    int tag_;
};

class ActiveObjects : public ::testing::Test {
protected:
    // Probes find the scheduler through the current one, so it must exist before a test body calls
    // set_active(); without it that call is fatal.
    void SetUp() override {
        scheduler_ = std::make_unique<os::CActiveScheduler>(nullptr, u"TegumarClass_Test");
    }
    // The thread's message queue outlives the scheduler, so what is left in it is dispatched while
    // the scheduler still exists and cannot reach the next test.
    void TearDown() override {
        pump();
        scheduler_.reset();
    }
    // One pass of a message loop over what waits.
    static void pump() {
        // PeekMessageW returns at once on an empty queue, so this never blocks. It would also
        // remove a quit message without reporting it, which is why the quit test reads its
        // messages with GetMessageW instead.
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
    }
    std::vector<int> runs() {
        std::lock_guard<std::mutex> guard(log_.lock);
        return log_.runs;
    }
    Probe::Log log_;
    std::unique_ptr<os::CActiveScheduler> scheduler_;
};

TEST_F(ActiveObjects, NotifiedObjectRunsOnceFromTheMessageLoopNeverInsideNotify) {
    ASSERT_EQ(os::CActiveScheduler::current(), scheduler_.get());
    Probe a(log_, 1);
    EXPECT_FALSE(a.is_active());
    a.set_active();
    EXPECT_TRUE(a.is_active());
    a.notify();
    // notify() only marks the object as ready, even on the scheduler's own thread; RunL waits for
    // the message loop.
    EXPECT_TRUE(runs().empty());
    pump();
    EXPECT_EQ(runs(), (std::vector<int>{1}));
    EXPECT_FALSE(a.is_active());
    pump();
    EXPECT_EQ(runs(), (std::vector<int>{1}));
}

TEST_F(ActiveObjects, ObjectNotifiedTwiceBeforeItRunsRunsOnce) {
    Probe a(log_, 1);
    a.set_active();
    a.notify();
    // The second notify() is legal because the object stays active until it runs. On an idle
    // object the same call is fatal.
    a.notify();
    pump();
    EXPECT_EQ(runs(), (std::vector<int>{1}));
    EXPECT_FALSE(a.is_active());
    // Once it has run it can be made ready again.
    a.set_active();
    a.notify();
    pump();
    EXPECT_EQ(runs(), (std::vector<int>{1, 1}));
}

TEST_F(ActiveObjects, ObjectsMadeReadyWhileRunningRunInTheSamePass) {
    Probe a(log_, 1);
    Probe b(log_, 2);
    int a_runs = 0;
    // The object is already inactive when its RunL starts, or set_active() here would be fatal. In
    // the first run b is notified before a, which gives the order 1, 2, 1; the counter stops a
    // from starting itself a third time.
    a.on_run = [&] {
        if (++a_runs > 1)
            return;
        b.set_active();
        b.notify();
        a.set_active(); // RunL may start its own next completion
        a.notify();
    };
    a.set_active();
    a.notify();
    // Called directly and not through pump(), so that a second message cannot be what runs the
    // objects made ready during the pass.
    scheduler_->process_actives(); // one pass, as one WM_USER+5 runs it
    EXPECT_EQ(runs(), (std::vector<int>{1, 2, 1}));
    EXPECT_FALSE(a.is_active());
    EXPECT_FALSE(b.is_active());
}

TEST_F(ActiveObjects, CancelledReadyObjectNeverRunsAndOthersStillDo) {
    Probe a(log_, 1);
    Probe b(log_, 2);
    a.set_active();
    b.set_active();
    a.notify();
    b.notify();
    // The completion of a has already arrived, so the cancel has nothing to wait for and only has
    // to withdraw the pending run.
    a.cancel();
    EXPECT_FALSE(a.is_active());
    pump();
    EXPECT_EQ(runs(), (std::vector<int>{2}));
    a.cancel(); // idle: nothing happens
}

TEST_F(ActiveObjects, CancelWhoseDoCancelCompletesOnThisThreadReturnsAtOnce) {
    Probe a(log_, 1);
    // The completion arrives inside DoCancel. No other thread would ever signal a, so a cancel
    // that waited without noticing this one would hang the test.
    a.on_cancel = [&] { a.notify(); };
    a.set_active();
    a.cancel();
    EXPECT_FALSE(a.is_active());
    pump();
    EXPECT_TRUE(runs().empty());
}

using ActiveObjectsThreads = ActiveObjects;

TEST_F(ActiveObjectsThreads, NotifyFromOtherThreadsRunsEachObjectOnceOnTheUiThreadInNotifyOrder) {
    // Tags 0 to 49 belong to the first list and 1000 to 1049 to the second, so a tag alone tells
    // which worker notified the object.
    constexpr int kPerWorker = 50;
    std::vector<std::unique_ptr<Probe>> first, second;
    for (int i = 0; i < kPerWorker; ++i) {
        first.push_back(std::make_unique<Probe>(log_, i));
        second.push_back(std::make_unique<Probe>(log_, 1000 + i));
    }
    auto set_all_active = [&] {
        for (auto* list : {&first, &second})
            for (auto& p : *list)
                p->set_active();
    };
    auto notify_all = [](std::vector<std::unique_ptr<Probe>>& list, int times) {
        for (auto& p : list)
            for (int i = 0; i < times; ++i)
                p->notify();
    };
    // How the two workers interleave is not fixed, so the log is split by tag and the order is
    // checked within each list. The threads are read without the lock because both workers are
    // joined before this is called.
    auto check_runs = [&] {
        std::vector<int> all = runs();
        ASSERT_EQ(all.size(), std::size_t(2 * kPerWorker));
        std::vector<int> from_first, from_second;
        for (int tag : all)
            (tag < 1000 ? from_first : from_second).push_back(tag);
        for (int i = 0; i < kPerWorker; ++i) {
            EXPECT_EQ(from_first[i], i);
            EXPECT_EQ(from_second[i], 1000 + i);
        }
        for (DWORD thread : log_.threads)
            EXPECT_EQ(thread, GetCurrentThreadId());
    };

    // Two threads notify at once, each object twice, before the UI thread looks.
    set_all_active();
    // std::thread copies its arguments, and a vector of unique_ptr cannot be copied, hence
    // std::ref.
    std::thread w1(notify_all, std::ref(first), 2);
    std::thread w2(notify_all, std::ref(second), 2);
    w1.join();
    w2.join();
    pump();
    check_runs();

    // And while the UI thread waits in its message loop.
    log_.runs.clear();
    log_.threads.clear();
    set_all_active();
    std::thread w3(notify_all, std::ref(first), 1);
    std::thread w4(notify_all, std::ref(second), 1);
    MSG m;
    // The count is tested before GetMessageW, which would block for good if it were called after
    // the last run.
    while (runs().size() < 2 * kPerWorker && GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
    w3.join();
    w4.join();
    // An extra run still waiting in the queue would show up here and break the size check.
    pump();
    check_runs();
}

TEST_F(ActiveObjectsThreads, CancelWaitsForTheCompletionFromAnotherThreadAndKeepsOthersGoing) {
    Probe a(log_, 1);
    Probe b(log_, 2);
    // The event makes the worker wait until DoCancel has been called, so both notifications fall
    // inside the cancel. As b is signalled before a, the cancel cannot end before b is ready, and
    // b must still run in the later pump.
    HANDLE cancel_asked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    a.on_cancel = [&] { SetEvent(cancel_asked); };
    a.set_active();
    b.set_active();
    std::thread worker([&] {
        WaitForSingleObject(cancel_asked, INFINITE);
        b.notify(); // signalled while the UI thread waits in the cancel
        a.notify();
    });
    a.cancel();
    worker.join();
    EXPECT_FALSE(a.is_active());
    pump();
    EXPECT_EQ(runs(), (std::vector<int>{2}));
    CloseHandle(cancel_asked);
}

TEST_F(ActiveObjectsThreads, QuitRequestMetDuringACancelIsKeptForTheMainLoop) {
    Probe a(log_, 1);
    HANDLE cancel_asked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    a.on_cancel = [&] { SetEvent(cancel_asked); };
    a.set_active();
    std::thread worker([&] {
        WaitForSingleObject(cancel_asked, INFINITE);
        a.notify();
    });
    // The quit request is pending before the cancel starts to wait. If the wait swallowed it, the
    // GetMessageW loop below would never end.
    PostQuitMessage(5);
    a.cancel();
    worker.join();
    MSG m;
    BOOL got;
    while ((got = GetMessageW(&m, nullptr, 0, 0)) > 0)
        DispatchMessageW(&m);
    // GetMessageW returns 0 for the quit message and -1 for an error; both end the loop, so the
    // value is checked.
    EXPECT_EQ(got, 0);
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_TRUE(runs().empty());
    CloseHandle(cancel_asked);
}

// Unlike Probe it does not cancel itself when destroyed, so an object left active reaches the
// check in ~CActive.
class Idle : public os::CActive {
public:
    void RunL() override {}
    void DoCancel() override {}
};

TEST(ActiveDeathTest, BrokenProtocolEndsTheProcessThroughTheFatalReport) {
    test_support::TempDeviceRoot root;
    test_support::FatalReportLog log(root);
    struct Case {
        std::function<void()> run;
        const char* report; // a regular expression of the whole report
    };
    const Case cases[] = {
        {[] {
             os::CActiveScheduler s(nullptr, u"TegumarClass_Death");
             Idle a;
             a.set_active();
             a.set_active();
         },
         "Gluck: Object [0-9]+ is already active @ CActiveScheduler::set_active\\(\\)"},
        {[] {
             os::CActiveScheduler s(nullptr, u"TegumarClass_Death");
             Idle a;
             a.notify();
         },
         "Gluck: Active object [0-9]+ is not active @ CActiveScheduler::notify\\(\\)"},
        {[] {
             os::CActiveScheduler s(nullptr, u"TegumarClass_Death");
             auto* a = new Idle;
             a->set_active();
             delete a;
         },
         "Gluck: Active object [0-9]+ is already active @ CActive::~CActive\\(\\)"},
        {[] {
             // On the heap so that it can be destroyed before a. As two locals, a would go first
             // and give the ~CActive report instead.
             auto* s = new os::CActiveScheduler(nullptr, u"TegumarClass_Death");
             Idle a;
             a.set_active();
             delete s;
         },
         "Gluck: Some active objects still live while scheduler is terminating "
         "active_counter=1 @ "},
        {[] {
             // With no scheduler to pass the call to, CActive::set_active() itself reports, not
             // the scheduler's function of that name as in the first case.
             Idle a;
             a.set_active();
         },
         "Gluck: No active scheduler @ CActive::set_active\\(\\)"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Each case runs in a child process, so its fatal exit leaves this one going and no
        // scheduler behind for the next case. The text of the report is then read back through
        // log.
        EXPECT_EXIT(cases[i].run(), testing::ExitedWithCode(os::kGluckExitCode), "");
        EXPECT_THAT(log.last_report(), testing::MatchesRegex(cases[i].report));
    }
}

} // namespace
