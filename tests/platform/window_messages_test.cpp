// Message queues: order of retrieval, filters, posting, sending, translation and nested loops.
#include "window_test_util.h"

#include <atomic>
#include <thread>

using namespace window_test;

namespace {

using WindowMessages = WindowFixture;

// Five sources are made ready for one thread in the reverse of the order they are expected back:
// timer, paint, pen input, quit and a posted message. Retrieval has to go by kind and not by age,
// so the message posted last comes out first.
TEST_F(WindowMessages, RetrievalTakesPostedThenQuitThenInputThenPaintThenTimers) {
    HWND w = make(WS_VISIBLE);
    ASSERT_NE(w, nullptr);
    pump();
    Journal::get().clear();
    // Queued in the opposite order of retrieval.
    ASSERT_TRUE(SetTimer(w, 7, 10, nullptr));
    // The clock moves by exactly the timer's period of 10, so the timer is already due when
    // retrieval starts and comes last only because of its rank.
    PlatformTest_AdvanceClock(10);
    InvalidateRect(w, nullptr, FALSE);
    // The pen goes down inside the window, which make() places at 0,30 to 100,130 by default.
    PlatformTest_Pen(WM_LBUTTONDOWN, 10, 40);
    PostQuitMessage(3);
    PostMessageW(w, WM_USER + 1, 0, 0);

    std::vector<std::string> order;
    MSG m;
    // The loop counts to five instead of stopping on zero, because WM_QUIT makes GetMessageW
    // return 0 while three more messages are still expected.
    for (int i = 0; i < 5; ++i) {
        BOOL r = GetMessageW(&m, nullptr, 0, 0);
        order.push_back(name_of(m.message));
        if (r == 0) {
            EXPECT_EQ(m.wParam, 3u);
            continue;
        }
        // Dispatching is needed for the order to advance: the window has no handler here, so
        // WM_PAINT reaches DefWindowProcW, which validates the window. Left invalid, it would
        // yield WM_PAINT again and the timer would not get its turn.
        DispatchMessageW(&m);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"USER+1", "QUIT", "LBUTTONDOWN", "PAINT", "TIMER"}));
}

TEST_F(WindowMessages, FiltersTakeOnlyMatchingMessagesAndLeaveTheRestInOrder) {
    HWND parent = make(0);
    HWND child = make(WS_CHILD | WS_VISIBLE, parent, RECT{0, 0, 10, 10});
    HWND other = make(0);
    pump();
    // The posting order is USER+1 to USER+4, each with a different target, so every filter below
    // has exactly one message it can match and the others show that it skipped them.
    PostMessageW(other, WM_USER + 1, 0, 0);
    PostMessageW(child, WM_USER + 2, 0, 0);
    PostMessageW(nullptr, WM_USER + 3, 0, 0);
    PostMessageW(parent, WM_USER + 4, 0, 0);

    MSG m;
    // A window filter takes the window and its children.
    ASSERT_TRUE(PeekMessageW(&m, parent, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 2));
    EXPECT_EQ(m.hwnd, child);
    // (HWND)-1 takes thread messages only.
    ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 3));
    EXPECT_EQ(m.hwnd, nullptr);
    // A range, looked at without removing.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 4, WM_USER + 9, PM_NOREMOVE));
    // PM_NOREMOVE leaves USER+4 queued, which is why it can still turn up as the last message of
    // the test.
    EXPECT_EQ(m.message, UINT(WM_USER + 4));
    // Only USER+1 and USER+4 are queued now, and neither lies within USER+5 to USER+9.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER + 5, WM_USER + 9, PM_REMOVE));
    // What is left comes in posting order.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 1));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 4));
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowMessages, QuitIsReturnedWhateverTheFiltersAndABadWindowFilterFails) {
    HWND w = make(0);
    MSG m;
    // A bad window gives -1, distinct from the 0 that means quit. Loops that test for a result
    // above zero stop on both.
    EXPECT_EQ(GetMessageW(&m, reinterpret_cast<HWND>(std::uintptr_t(0x1234)), 0, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    PostQuitMessage(9);
    // The filter names one window and admits only USER+5, yet the pending quit still gets through
    // with its exit code 9.
    EXPECT_EQ(GetMessageW(&m, w, WM_USER + 5, WM_USER + 5), 0);
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 9u);
    // Quit is reported once: retrieving it uses up the request, so the queue is empty again.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowMessages, ThreadMessagesNeedAQueueAndAreNotDispatched) {
    std::atomic<DWORD> id{0};
    // The thread does nothing but report its id and has ended when join returns, so the id belongs
    // to a thread that cannot take a message.
    std::thread([&] { id = GetCurrentThreadId(); }).join();
    EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));

    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER + 7, 1, 2));
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.message, UINT(WM_USER + 7));
    EXPECT_EQ(m.lParam, 2);
    // A thread message has a null window, so there is no procedure to call and dispatching yields
    // 0.
    EXPECT_EQ(DispatchMessageW(&m), 0);
}

TEST_F(WindowMessages, TranslatedCharacterIsTakenByTheNextPeekBeforeOtherPostedMessages) {
    HWND w = make(WS_VISIBLE);
    pump();
    // This message stays queued through all four cases below. Each translated character must
    // overtake it, although the character is created later.
    PostMessageW(w, WM_USER + 1, 0, 0);
    struct Case {
        bool shift;
        UINT key;
        WPARAM character;
    };
    for (const Case& c : {Case{false, 'A', u'a'}, Case{true, 'A', u'A'}, Case{true, '1', u'!'},
                          Case{false, VK_BACK, 8}}) {
        SCOPED_TRACE(c.key);
        if (c.shift)
            PlatformTest_Key(VK_SHIFT, TRUE);
        PlatformTest_Key(c.key, TRUE);
        MSG m;
        // Input waits behind the posted message: take the key press alone.
        while (PeekMessageW(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) == FALSE) {
        }
        // With shift held, the first key press taken is shift itself. It has to be taken before
        // the character key, because the thread's key state follows the messages it takes, and
        // translation depends on that state to give 'A' and '!' instead of 'a' and '1'.
        if (m.wParam == VK_SHIFT) {
            ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
        }
        ASSERT_EQ(m.wParam, WPARAM(c.key));
        EXPECT_EQ(m.hwnd, w);
        TranslateMessage(&m);
        MSG next;
        // This peek has no filter, so USER+1 is a candidate as well; getting WM_CHAR shows that
        // the character comes first.
        ASSERT_TRUE(PeekMessageW(&next, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(next.message, UINT(WM_CHAR));
        EXPECT_EQ(next.wParam, c.character);
        PlatformTest_Key(c.key, FALSE);
        if (c.shift)
            PlatformTest_Key(VK_SHIFT, FALSE);
        // The releases are removed here so that they neither reach the next case nor stand beside
        // USER+1 at the end.
        while (PeekMessageW(&m, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE)) {
        }
    }
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 1));
}

TEST_F(WindowMessages, KeyStateFollowsTheKeyMessagesTheThreadTakes) {
    HWND w = make(WS_VISIBLE);
    pump();
    // The press is visible to GetAsyncKeyState at once, while GetKeyState reports it only after
    // pump() has taken the WM_KEYDOWN. The bit 0x8000 means that the key is down.
    PlatformTest_Key(VK_SHIFT, TRUE);
    EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000); // not taken yet
    pump();
    EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
    PlatformTest_Key(VK_SHIFT, FALSE);
    pump();
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_EQ(seen(w, {WM_KEYDOWN, WM_KEYUP}), (std::vector<std::string>{"KEYDOWN", "KEYUP"}));
}

TEST_F(WindowMessages, SendOnTheSameThreadCallsTheProcedureAtOnceAndNests) {
    HWND a = make(0);
    HWND b = make(0);
    // The handler for `a` sends to `b` from inside its own call, so the second procedure runs and
    // returns while the first is still active.
    Journal::get().on(a, [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER)
            return SendMessageW(b, WM_USER + 1, wp + 1, 0) * 10;
        return std::nullopt;
    });
    Journal::get().on(b, [](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER + 1)
            return LRESULT(wp + 1);
        return std::nullopt;
    });
    // With wparam 1, `a` sends 2 to `b`, `b` returns 3, and `a` multiplies it by 10 to give 30.
    EXPECT_EQ(SendMessageW(a, WM_USER, 1, 0), 30);
    // The journal records a message before running its handler, so the outer message is listed
    // ahead of the nested one.
    EXPECT_EQ(seen(nullptr, {WM_USER, WM_USER + 1}),
              (std::vector<std::string>{"USER+0", "USER+1"}));
}

TEST_F(WindowMessages, StaleWindowHandleFailsCleanlyEvenWhenItsSlotIsReused) {
    HWND first = make(0);
    ASSERT_NE(first, nullptr);
    // The old handle also stays in created_; TearDown skips it because IsWindow is false for it.
    ASSERT_TRUE(DestroyWindow(first));
    HWND second = make(0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Staying below 2^31 keeps a handle value positive when held in a signed 32-bit integer.
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(second), std::uintptr_t(1) << 31);
    EXPECT_FALSE(IsWindow(first));
    // SendMessageW returning 0 can also be an ordinary result, so the error is cleared first to
    // tie the code checked below to this call.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(first, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessageW(first, WM_USER, 0, 0));
    EXPECT_FALSE(SetWindowTextW(first, u"x"));
    EXPECT_FALSE(DestroyWindow(first));
    EXPECT_TRUE(IsWindow(second));
}

TEST_F(WindowMessages, NestedLoopRunsUntilItsEndMessageAndTheOuterLoopGoesOn) {
    constexpr UINT kEndModal = WM_USER + 33;
    HWND w = make(0);
    std::vector<std::string> inner;
    // The handler runs a message loop of its own inside the dispatch of USER+1, as a modal dialog
    // does. Both loops draw on the same thread queue, so whatever the inner loop leaves behind
    // falls to the outer one.
    Journal::get().on(w, [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_USER + 1)
            return std::nullopt;
        PostMessageW(hwnd, WM_USER + 2, 0, 0);
        PostMessageW(hwnd, kEndModal, 0, 0);
        // Posted behind the end message, so the inner loop leaves before reaching it and the outer
        // loop gets it.
        PostMessageW(hwnd, WM_USER + 3, 0, 0);
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) {
            inner.push_back(name_of(m.message));
            DispatchMessageW(&m);
            // The test comes after the dispatch, so the end message is itself recorded and
            // delivered before the loop stops.
            if (m.message == kEndModal)
                break;
        }
        return 0;
    });
    PostMessageW(w, WM_USER + 1, 0, 0);
    std::vector<std::string> outer;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        // The name is stored before dispatching, so USER+1 is listed although the whole inner loop
        // runs within its dispatch.
        outer.push_back(name_of(m.message));
        DispatchMessageW(&m);
    }
    EXPECT_EQ(inner, (std::vector<std::string>{"USER+2", "USER+33"}));
    EXPECT_EQ(outer, (std::vector<std::string>{"USER+1", "USER+3"}));
}

TEST_F(WindowMessages, BroadcastPostReachesEveryTopLevelWindowButNoChild) {
    // This window is never shown, so the count of one below also proves that the broadcast does
    // not depend on visibility.
    HWND a = make(0);
    HWND b = make(WS_VISIBLE);
    HWND child = make(WS_CHILD, b, RECT{0, 0, 5, 5});
    HWND hidden_message_window = CreateWindowExW(0, kTestClass, u"m", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                 nullptr, nullptr, nullptr);
    // The window was not created through make(), so it is added by hand for TearDown to destroy.
    created_.push_back(hidden_message_window);
    pump();
    ASSERT_TRUE(PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0xF2, 0));
    pump();
    EXPECT_EQ(seen_of(a, WM_SETTINGCHANGE).size(), 1u);
    EXPECT_EQ(seen_of(b, WM_SETTINGCHANGE).size(), 1u);
    EXPECT_TRUE(seen_of(child, WM_SETTINGCHANGE).empty());
    EXPECT_TRUE(seen_of(hidden_message_window, WM_SETTINGCHANGE).empty());
}

// ---- sends between threads ----

// A thread that owns one test window and runs a message loop until told to stop.
class LoopThread {
public:
    // Starts the thread and returns only when the window handle has been published, so window()
    // and thread_id() are usable as soon as the object exists.
    LoopThread() {
        thread_ = std::thread([this] {
            register_test_classes();
            HWND w = CreateWindowExW(0, kTestClass, u"worker", 0, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
            // The id is stored before the window. The constructor waits on the window alone, so
            // seeing it set guarantees that the id is set too.
            thread_id_ = GetCurrentThreadId();
            window_ = w;
            MSG m;
            // Messages sent from other threads are handled inside GetMessageW; only posted ones
            // come out to be dispatched. WM_QUIT makes it return 0 and ends the loop.
            while (GetMessageW(&m, nullptr, 0, 0) > 0)
                DispatchMessageW(&m);
            // A window can be destroyed only by the thread that created it, so this has to happen
            // here and not in the destructor.
            DestroyWindow(w);
        });
        while (!window_.load())
            std::this_thread::yield();
    }
    // Posts WM_QUIT to the thread, since PostQuitMessage would act on the calling thread, and
    // joins so that the window is gone before the test goes on.
    ~LoopThread() {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND window() const { return window_; }
    DWORD thread_id() const { return thread_id_; }

private:
    std::atomic<HWND> window_{nullptr};
    std::atomic<DWORD> thread_id_{0};
    std::thread thread_;
};

using WindowSendThreads = WindowFixture;

TEST_F(WindowSendThreads, SendToAnotherThreadRunsThereAndReturnsItsResult) {
    LoopThread worker;
    Journal::get().on(worker.window(),
                      [](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
                          if (msg == WM_USER)
                              return LRESULT(wp * 2);
                          return std::nullopt;
                      });
    EXPECT_EQ(SendMessageW(worker.window(), WM_USER, 21, 0), 42);
    auto got = seen_of(worker.window(), WM_USER);
    ASSERT_EQ(got.size(), 1u);
    // The journal notes the thread on which the procedure ran, which proves that the call crossed
    // over to the worker.
    EXPECT_EQ(got[0].thread, worker.thread_id());
}

TEST_F(WindowSendThreads, SendsBackAndForthBetweenTwoThreadsDoNotDeadlock) {
    HWND mine = make(0);
    LoopThread worker;
    // The worker's window asks this thread's window while this thread waits in its own send.
    Journal::get().on(worker.window(),
                      [mine](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
                          if (msg == WM_USER)
                              return SendMessageW(mine, WM_USER + 1, wp, 0) + 1;
                          return std::nullopt;
                      });
    // This thread is blocked in its own send when USER+1 arrives, so it can answer only if
    // SendMessageW serves incoming sends while it waits. Otherwise each thread would wait for the
    // other for ever.
    Journal::get().on(mine, [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER + 1) {
            EXPECT_EQ(GetCurrentThreadId(), seen_of(mine, WM_USER + 1).back().thread);
            return LRESULT(wp * 10);
        }
        return std::nullopt;
    });
    // The worker passes 4 on, this thread returns 40, and the worker adds 1 to give 41.
    EXPECT_EQ(SendMessageW(worker.window(), WM_USER, 4, 0), 41);
    auto inner = seen_of(mine, WM_USER + 1);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].thread, GetCurrentThreadId());
}

TEST_F(WindowSendThreads, SentMessageIsHandledInsideRetrievalWhateverTheFilterBeforePostedOnes) {
    HWND w = make(0);
    PostMessageW(w, WM_USER + 1, 0, 0);
    std::atomic<LRESULT> answer{0};
    // The send blocks until the thread owning `w` retrieves messages. That is this thread, so the
    // handler set below is in place before the message can be handled.
    std::thread sender([&] { answer = SendMessageW(w, WM_USER + 2, 0, 0); });
    Journal::get().on(w, [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER + 2)
            return 5;
        return std::nullopt;
    });
    MSG m;
    // A filter that matches nothing still lets the sent message in.
    while (seen_of(w, WM_USER + 2).empty())
        EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_APP, WM_APP, PM_REMOVE));
    sender.join();
    EXPECT_EQ(answer.load(), 5);
    // The posted message was neither returned nor dispatched while the sent one was served, so the
    // journal has no trace of it and it is still there to be peeked.
    EXPECT_TRUE(seen_of(w, WM_USER + 1).empty());
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 1));
}

TEST_F(WindowSendThreads, TimedOutSendToABusyThreadIsWithdrawn) {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> window{nullptr};
    std::thread busy([&] {
        register_test_classes();
        HWND w = CreateWindowExW(0, kTestClass, u"busy", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        window = w;
        WaitForSingleObject(go, INFINITE); // busy: takes no messages until told
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
        DestroyWindow(w);
    });
    while (!window.load())
        std::this_thread::yield();
    std::atomic<bool> returned{false};
    // The timeout runs on the test clock, which stands still unless advanced. This thread moves it
    // in steps of 50 until the send returns, so a limit of 100 passes without real waiting.
    std::thread clock([&] {
        while (!returned.load()) {
            PlatformTest_AdvanceClock(50);
            std::this_thread::yield();
        }
    });
    // Starting from 77 shows that a timeout writes 0 to the result and does not leave it
    // untouched.
    DWORD_PTR result = 77;
    EXPECT_EQ(SendMessageTimeoutW(window, WM_USER, 0, 0, SMTO_NORMAL, 100, &result), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
    EXPECT_EQ(result, 0u);
    returned = true;
    clock.join();
    // The busy thread is released only after the timeout and then drains its queue. If the message
    // had not been withdrawn, it would be handled now and appear in the journal.
    SetEvent(go);
    busy.join();
    EXPECT_TRUE(seen_of(window, WM_USER).empty());
    CloseHandle(go);
}

TEST_F(WindowSendThreads, ThreadEndTakesItsWindowsAndSendsToThemFailWithoutHanging) {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> window{nullptr};
    std::thread owner([&] {
        register_test_classes();
        window = CreateWindowExW(0, kTestClass, u"short", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        // The thread returns from here without retrieving messages or calling DestroyWindow, so
        // the window goes away only because its thread ends.
        WaitForSingleObject(go, INFINITE);
    });
    while (!window.load())
        std::this_thread::yield();
    // Starting from TRUE means that a false value can come only from the send itself.
    std::atomic<BOOL> sent{TRUE};
    std::thread sender([&] {
        DWORD_PTR r = 0;
        sent = static_cast<BOOL>(
            SendMessageTimeoutW(window, WM_USER, 0, 0, SMTO_NORMAL, INFINITE, &r));
    });
    // Nothing orders this against the sender, so the send may find the window gone or be waiting
    // when the thread ends. It must fail in both cases, and with an INFINITE timeout no time limit
    // can rescue it.
    SetEvent(go);
    owner.join();
    sender.join();
    EXPECT_FALSE(sent.load());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(seen_of(window, WM_USER).empty());
    CloseHandle(go);
}

} // namespace
