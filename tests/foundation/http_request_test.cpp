// The HTTP client against a scripted server on 127.0.0.1: steps reaching the observer, the
// time-out on the test clock, early ends, destruction at any point and the connection manager.
#include "foundation/active.h"
#include "foundation/http_request.h"
#include "foundation/http_request_impl.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/text.h"
#include "tests/foundation/local_http_server.h"
#include "tests/support/temp_device_root.h"

#include "platform/connmgr_test_hooks.h"
#include "platform/test_hooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using test_support::HttpAnswer;

// One progress() call as the observer saw it, kept so that tests can check the fractions and
// status names in order.
struct Progress {
    double fraction;
    std::u16string status;
};

// Records every call in order; policies decide what it answers and when it deletes the request.
class Recorder : public os::HttpObserver {
public:
    // Records first and runs maybe_delete last, as the other overrides do. The request may be gone
    // after that step, so nothing below it may touch `r`; the recorder belongs to the fixture and
    // outlives the request.
    void progress(os::HTTPRequest* r, double fraction, const std::u16string& status) override {
        events.push_back(u"progress");
        progresses.push_back({fraction, status});
        maybe_delete(u"progress");
    }
    void finished(os::HTTPRequest* r) override {
        events.push_back(u"finished");
        ++finished_calls;
        // Both finished() and complete() set this, so a test can wait for the end without knowing
        // which of the two will come.
        ended = true;
        maybe_delete(u"finished");
    }
    void complete(os::HTTPRequest* r, const liba::ByteBuffer& body) override {
        events.push_back(u"complete");
        ++complete_calls;
        ended = true;
        // Copies the bytes into a string of the recorder's own, because the tests compare the body
        // after the request has been destroyed.
        completed.assign(reinterpret_cast<const char*>(body.data()), std::size_t(body.size()));
        maybe_delete(u"complete");
    }
    bool offer_chunk(os::HTTPRequest* r, const liba::ByteBuffer& chunk) override {
        events.push_back(u"offer_chunk");
        chunks.emplace_back(reinterpret_cast<const char*>(chunk.data()), std::size_t(chunk.size()));
        // The policy gets the zero-based index of the chunk just stored: the first chunk asks for
        // index 0. With no policy set the chunk counts as not taken.
        const bool taken = take_chunk ? take_chunk(int(chunks.size()) - 1) : false;
        // Keeps taken_flags parallel to `chunks`, one flag for each chunk, which kept() relies on
        // when it indexes both with the same `i`.
        taken_flags.push_back(taken);
        maybe_delete(u"offer_chunk");
        return taken;
    }
    void header(os::HTTPRequest* r, const std::u16string& name,
                const std::u16string& value) override {
        events.push_back(u"header");
        headers.push_back(name + u": " + value);
        maybe_delete(u"header");
    }
    void content_length(os::HTTPRequest* r, int length) override {
        events.push_back(u"content_length");
        lengths.push_back(length);
        maybe_delete(u"content_length");
    }
    bool content_range(os::HTTPRequest* r, int first, int last, int total) override {
        events.push_back(u"content_range");
        ranges.push_back({first, last, total});
        maybe_delete(u"content_range");
        // Reads a member of the recorder and not of the request, so the answer is still valid when
        // the line above has just deleted the request.
        return accept_range;
    }

    // The chunks not taken, in order.
    std::string kept() const {
        std::string out;
        for (std::size_t i = 0; i < chunks.size(); ++i)
            if (!taken_flags[i])
                out += chunks[i];
        return out;
    }
    // Joins the chunks whether taken or not, which gives the body as it arrived. Tests also use
    // its size to wait until a known number of bytes has come through.
    std::string all_chunks() const {
        std::string out;
        for (const std::string& chunk : chunks)
            out += chunk;
        return out;
    }

    std::vector<std::u16string> events;
    std::vector<Progress> progresses;
    std::vector<std::string> chunks;
    std::vector<bool> taken_flags;
    std::vector<std::u16string> headers;
    std::vector<int> lengths;
    std::vector<std::vector<int>> ranges;
    std::string completed;
    int finished_calls = 0;
    int complete_calls = 0;
    bool ended = false;
    bool accept_range = true;
    std::function<bool(int index)> take_chunk;
    // Deletes `*owner` at the first call of this name.
    std::u16string delete_at;
    // Points at the fixture's request_, not at the request itself, so that deleting also empties
    // the fixture's pointer. While it is null, as in a fresh Recorder, no call deletes anything.
    std::unique_ptr<os::HTTPRequest>* owner = nullptr;
    bool deleted = false;

private:
    void maybe_delete(const std::u16string& call) {
        // The flag is set before the reset, so a call made while the destructor runs could not
        // start a second deletion. It also makes only the first matching call count.
        if (!deleted && owner && call == delete_at) {
            deleted = true;
            owner->reset();
        }
    }
};

// Gives a body in which lost, repeated or swapped blocks show up. Steps of 7 visit all 26 letters
// before repeating, and i / 26 shifts each row by one: index 0 is 'a', 1 is 'h', 26 is 'b'. The
// text repeats only after 26 * 26 = 676 bytes, which does not divide the 8192 byte read size.
std::string pattern(std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = char('a' + (i * 7 + i / 26) % 26);
    return out;
}

// Joins a scripted server, a recorder and a message loop run by hand. The observer is called only
// while a test pumps messages or is inside a call on the request, so a test decides when events
// may arrive.
class HttpRequestThreads : public ::testing::Test {
protected:
    void SetUp() override {
        // The test clock comes first, so that the scheduler and the requests made after it start
        // out on a clock the test controls.
        PlatformTest_UseTestClock(100000);
        scheduler_ = std::make_unique<os::CActiveScheduler>(nullptr, u"TegumarClass_Http");
    }
    void TearDown() override {
        // The request goes first, while the scheduler still exists; the pump then drains messages
        // it may have left in the queue. Only after that can the scheduler and the test clock go.
        request_.reset();
        pump();
        scheduler_.reset();
        PlatformTest_UseRealClock();
        // Puts back the script that connects at once, since a test that chose another one would
        // otherwise pass it on to the next test.
        PlatformTest_ScriptConnectionManager(PLATFORMTEST_CONNMGR_CONNECTED, 0);
    }
    // Empties the queue without waiting and tells whether there was anything in it. pump_until
    // sleeps only when the answer is no.
    static bool pump() {
        bool any = false;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&m);
            any = true;
        }
        return any;
    }
    // Runs the message loop until `done`; the cap only keeps a broken run from hanging.
    bool pump_until(const std::function<bool()>& done) {
        // Only passes that find no message sleep, for a real millisecond, so an idle wait gives up
        // after some 20 seconds. The test clock does not move here, so waiting by itself does not
        // bring on the request's time-out.
        for (int idle = 0; idle < 20000 && !done(); ++idle)
            if (!pump())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Asks once more, so that a condition met by the very last pass still counts as success.
        return done();
    }
    void start(const std::string& path, const std::u16string& verb = u"GET",
               const std::string& body = {}) {
        start_url(liba::widen(server_.url(path)), verb, body);
    }
    void start_url(const std::u16string& url, const std::u16string& verb = u"GET",
                   const std::string& body = {}) {
        request_ = std::make_unique<os::HTTPRequest>(url, verb, &observer_, u"Talkmesh test");
        // Set once the request exists and before it is sent, so that a deletion can happen in the
        // first call that sending causes.
        observer_.owner = &request_;
        if (request_)
            request_->send_request(liba::ByteBuffer(int(body.size()), body.data()));
    }
    bool run_to_end() {
        // A request deleted in an early call such as header() never reaches finished() or
        // complete(), so the deletion has to end the wait as well.
        return pump_until([this] { return observer_.ended || observer_.deleted; });
    }
    // As run_to_end, moving the test clock past the worker's waits between connection status
    // polls: after each new poll, and again when a move came before the worker waited. The
    // moves stay well below the request's time-out.
    bool run_polling_to_end() {
        int polls = PlatformTest_ConnectionStatusPolls();
        DWORD moved = 0;
        int idle = 0;
        // The lambda runs once for each pass of pump_until, so `idle` counts passes without a new
        // poll; the 51st in a row moves the clock anyway. At most 80 moves of 100 are made, 8000
        // in all, short of the 10000 at which the stall test sees the time-out.
        return pump_until([&] {
            if (observer_.ended)
                return true;
            const int now = PlatformTest_ConnectionStatusPolls();
            if (moved < 8000 && (now != polls || ++idle > 50)) {
                polls = now;
                idle = 0;
                PlatformTest_AdvanceClock(100);
                moved += 100;
            }
            return false;
        });
    }

    test_support::TempDeviceRoot root_;
    test_support::LocalHttpServer server_;
    // Declared before request_, so it is destroyed after it: the request holds a pointer to this
    // recorder.
    Recorder observer_;
    std::unique_ptr<os::CActiveScheduler> scheduler_;
    std::unique_ptr<os::HTTPRequest> request_;
};

TEST_F(HttpRequestThreads, BodyWithALengthReportsProgressPerChunkAndCompletesWithEveryByte) {
    const std::string body = pattern(20000);
    server_.answer(HttpAnswer::with_body(200, "OK", {"X-Test: Yes"}, body));
    start("/file");
    ASSERT_TRUE(run_to_end());
    EXPECT_EQ(observer_.complete_calls, 1);
    EXPECT_EQ(observer_.finished_calls, 0);
    EXPECT_TRUE(observer_.completed == body);
    EXPECT_TRUE(observer_.all_chunks() == body);
    EXPECT_EQ(observer_.lengths, (std::vector<int>{20000}));
    // Names arrive in lower case while values keep their case. The length the server adds is
    // reported through content_length() and so is missing from this list.
    EXPECT_EQ(observer_.headers, (std::vector<std::u16string>{u"x-test: Yes"}));
    // No chunk is larger than the worker's reads; the first data step carries nothing.
    ASSERT_GE(observer_.chunks.size(), 4u);
    EXPECT_TRUE(observer_.chunks[0].empty());
    for (const std::string& chunk : observer_.chunks)
        EXPECT_LE(chunk.size(), 8192u);
    // Progress: 0.0 at sending, bytes so far / length after each data step, 1.0 at the end.
    const auto& p = observer_.progresses;
    // The two extra entries are the one at sending and the one at the end, so entry i + 1 belongs
    // to chunk i. The 20000 bytes need at least three reads of up to 8192, and the empty first
    // step makes four chunks or more.
    ASSERT_EQ(p.size(), observer_.chunks.size() + 2);
    EXPECT_EQ(p.front().fraction, 0.0);
    EXPECT_EQ(p.front().status, u"ServerBusy");
    std::size_t so_far = 0;
    for (std::size_t i = 0; i < observer_.chunks.size(); ++i) {
        so_far += observer_.chunks[i].size();
        EXPECT_DOUBLE_EQ(p[i + 1].fraction, double(so_far) / 20000);
        EXPECT_EQ(p[i + 1].status, u"ServerBusy");
    }
    EXPECT_EQ(p.back().fraction, 1.0);
    EXPECT_EQ(p.back().status, u"ServerSuccess");
    EXPECT_EQ(observer_.events.back(), u"complete");
    ASSERT_EQ(server_.requests().size(), 1u);
    // rfind with position 0 can only match at the very start, so this checks that the request
    // begins with the line.
    EXPECT_EQ(server_.requests()[0].rfind("GET /file HTTP/1.1\r\n", 0), 0u);
}

TEST_F(HttpRequestThreads, ChunkedBodyCompletesWithoutProgressBetweenStartAndEnd) {
    // The middle piece is longer than one 8192 byte read, so the body has to be put together
    // across reads as well as across chunk borders.
    server_.answer(HttpAnswer::chunked({"first part, ", pattern(9000), " and the end"}));
    start("/chunked");
    ASSERT_TRUE(run_to_end());
    EXPECT_TRUE(observer_.completed == "first part, " + pattern(9000) + " and the end");
    EXPECT_EQ(observer_.complete_calls, 1);
    EXPECT_TRUE(observer_.lengths.empty());
    // Without a length there is nothing to divide by, so the data steps report no progress and
    // only the start and the end remain.
    ASSERT_EQ(observer_.progresses.size(), 2u);
    EXPECT_EQ(observer_.progresses.back().status, u"ServerSuccess");
}

TEST_F(HttpRequestThreads, StatusOtherThan2xxFinishesWithoutDataSteps) {
    server_.answer(HttpAnswer::with_body(404, "Not Found", {}, "no such file"));
    start("/missing");
    ASSERT_TRUE(run_to_end());
    // Gives a late message the chance to arrive, so that the counts below would show a second
    // ending.
    pump();
    EXPECT_EQ(observer_.finished_calls, 1);
    EXPECT_EQ(observer_.complete_calls, 0);
    EXPECT_TRUE(observer_.chunks.empty());
    ASSERT_EQ(observer_.progresses.size(), 2u);
    EXPECT_EQ(observer_.progresses[1].fraction, 1.0);
    // An error status from the server ends with u"ServerBusy", which sets it apart from a failed
    // transfer, where the last status is u"ServerSendFailed".
    EXPECT_EQ(observer_.progresses[1].status, u"ServerBusy");
    EXPECT_EQ(observer_.events.back(), u"finished");
}

TEST_F(HttpRequestThreads, ContentRangeAcceptedOrRefusedSetsTheLengthProgressIsMeasuredBy) {
    struct Case {
        bool accept;
        double last_data_fraction;
    };
    // An accepted range measures by its own span, 199 - 100 + 1 = 100, so the 100 bytes end at
    // 1.0. A refused one measures by the total: 100 / 1000 = 0.1.
    for (const Case& c : {Case{true, 1.0}, Case{false, 0.1}}) {
        SCOPED_TRACE(c.accept);
        observer_ = Recorder();
        observer_.accept_range = c.accept;
        // with_body puts its Content-Length after the headers given here, and the check that no
        // length is reported depends on that order.
        server_.answer(HttpAnswer::with_body(206, "Partial Content",
                                             {"Content-Range: bytes 100-199/1000"}, pattern(100)));
        start("/part");
        ASSERT_TRUE(run_to_end());
        EXPECT_EQ(observer_.ranges, (std::vector<std::vector<int>>{{100, 199, 1000}}));
        // The range came first, so its length header is not reported.
        EXPECT_TRUE(observer_.lengths.empty());
        EXPECT_EQ(observer_.completed, pattern(100));
        const auto& p = observer_.progresses;
        ASSERT_GE(p.size(), 3u);
        // The last entry is the closing 1.0, so the one before it belongs to the last data step.
        EXPECT_DOUBLE_EQ(p[p.size() - 2].fraction, c.last_data_fraction);
        // The request must be gone before the next round assigns a new Recorder over the one it
        // points to.
        request_.reset();
    }
}

TEST_F(HttpRequestThreads, LengthAndRangeThatDoNotParseReachTheObserverAsHeaders) {
    // The first range ends before it starts, and the total of the second does not fit the int that
    // content_range() takes. With no length given, the body ends where the server closes the
    // connection.
    server_.answer(HttpAnswer::head(200, "OK",
                                    {"Content-Range: bytes 200-100/1000",
                                     "Content-Range: bytes 0-99/99999999999", "Connection: close"})
                       .send("body"));
    start("/odd");
    ASSERT_TRUE(run_to_end());
    EXPECT_TRUE(observer_.ranges.empty());
    EXPECT_TRUE(observer_.lengths.empty());
    EXPECT_EQ(observer_.headers,
              (std::vector<std::u16string>{u"content-range: bytes 200-100/1000",
                                           u"content-range: bytes 0-99/99999999999",
                                           u"connection: close"}));
    EXPECT_EQ(observer_.completed, "body");
}

TEST_F(HttpRequestThreads, OnlyTheFinalResponsesHeadersAndBodyReachTheObserver) {
    struct Case {
        const char* what;
        std::vector<HttpAnswer> answers;
    };
    // The interim answer shares one connection with the final one. The redirection needs two
    // queued answers, because the server gives one answer to a connection and then closes it.
    const Case cases[] = {
        {"interim answer first",
         {HttpAnswer()
              .send("HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n")
              .send("HTTP/1.1 200 OK\r\nX-Final: 1\r\nContent-Length: 5\r\n\r\nfinal")}},
        {"redirection followed",
         {HttpAnswer::with_body(302, "Found", {"Location: /next", "X-Moved: 1"}, "moved"),
          HttpAnswer::with_body(200, "OK", {"X-Final: 1"}, "final")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        observer_ = Recorder();
        for (const HttpAnswer& answer : c.answers)
            server_.answer(answer);
        start("/first");
        ASSERT_TRUE(run_to_end());
        EXPECT_EQ(observer_.headers, (std::vector<std::u16string>{u"x-final: 1"}));
        // "moved" is five bytes long too, so it is the single entry, not the value, that shows the
        // redirection's length was held back.
        EXPECT_EQ(observer_.lengths, (std::vector<int>{5}));
        EXPECT_EQ(observer_.completed, "final");
        request_.reset();
    }
}

TEST_F(HttpRequestThreads, CompleteHoldsExactlyTheChunksTheObserverLeft) {
    const std::string body = pattern(30000);
    // Taken chunks are left out of the body that complete() delivers. Taking all of them still
    // ends in complete(), with an empty body; the last policy takes indexes 1, 3, 5 and leaves 0,
    // 2, 4.
    const std::pair<const char*, std::function<bool(int)>> policies[] = {
        {"takes none", [](int) { return false; }},
        {"takes all", [](int) { return true; }},
        {"takes every other", [](int index) { return index % 2 == 1; }},
    };
    for (const auto& [what, policy] : policies) {
        SCOPED_TRACE(what);
        observer_ = Recorder();
        observer_.take_chunk = policy;
        server_.answer(HttpAnswer::with_body(200, "OK", {}, body));
        start("/big");
        ASSERT_TRUE(run_to_end());
        EXPECT_EQ(observer_.complete_calls, 1);
        EXPECT_TRUE(observer_.all_chunks() == body);
        EXPECT_TRUE(observer_.completed == observer_.kept());
        EXPECT_EQ(observer_.completed.size(), observer_.kept().size());
        request_.reset();
    }
}

TEST_F(HttpRequestThreads, StallEndsOnceAsSendFailedWhenTheTestClockPassesTheTimeOut) {
    server_.answer(
        HttpAnswer::head(200, "OK", {"Content-Length: 1000"}).send(pattern(300)).stall());
    start("/stall");
    // Waits until the 300 bytes are in before moving the clock, so that the time-out strikes a
    // body that has started and then stopped.
    ASSERT_TRUE(pump_until([this] { return observer_.all_chunks().size() == 300; }));
    // One short of the time-out: nothing may end at 9999, and the single step further down makes
    // it 10000.
    PlatformTest_AdvanceClock(9999);
    pump();
    EXPECT_FALSE(observer_.ended);
    PlatformTest_AdvanceClock(1);
    ASSERT_TRUE(pump_until([this] { return observer_.ended; }));
    // Nothing follows, however long the clock runs on.
    PlatformTest_AdvanceClock(30000);
    // Sleeps in real time between pumps, so that messages posted by another thread have time to
    // show up.
    for (int i = 0; i < 20; ++i) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(observer_.finished_calls, 1);
    EXPECT_EQ(observer_.complete_calls, 0);
    EXPECT_EQ(observer_.progresses.back().status, u"ServerSendFailed");
    EXPECT_EQ(observer_.progresses.back().fraction, 1.0);
    EXPECT_EQ(observer_.events.back(), u"finished");
    // The request goes before the server lets go of the stalled connection, so the closing cannot
    // reach it as an event.
    request_.reset();
    server_.release();
}

TEST_F(HttpRequestThreads, AnswerEndingEarlyOrTooLongToHoldFails) {
    // One byte more than the request may hold for the observer. The recorder takes no chunks by
    // default, so all of them count towards the limit.
    const std::size_t over = std::size_t(os::HTTPRequestImpl::kKeptLimit) + 1;
    // The chunk size "10" is hexadecimal, so its 16 bytes are whole and only the closing zero
    // chunk is missing. In the last case the body is well formed and four bytes long, so it is the
    // length header that makes the request fail.
    const std::pair<const char*, HttpAnswer> answers[] = {
        {"body shorter than its length",
         HttpAnswer::head(200, "OK", {"Content-Length: 1000"}).send(pattern(300)).close()},
        {"chunked body cut off", HttpAnswer::head(200, "OK", {"Transfer-Encoding: chunked"})
                                     .send("10\r\n0123456789abcdef\r\n")
                                     .close()},
        {"closed before any answer", HttpAnswer().close()},
        {"chunks left behind beyond the limit",
         HttpAnswer::with_body(200, "OK", {}, std::string(over, 'x'))},
        {"length beyond the largest body",
         HttpAnswer::head(200, "OK", {"Content-Length: 99999999999", "Transfer-Encoding: chunked"})
             .send("4\r\nbody\r\n0\r\n\r\n")},
    };
    for (const auto& [what, answer] : answers) {
        SCOPED_TRACE(what);
        observer_ = Recorder();
        server_.answer(answer);
        start("/early");
        ASSERT_TRUE(run_to_end());
        pump();
        EXPECT_EQ(observer_.finished_calls, 1);
        EXPECT_EQ(observer_.complete_calls, 0);
        EXPECT_EQ(observer_.progresses.back().status, u"ServerSendFailed");
        request_.reset();
    }
}

TEST_F(HttpRequestThreads, AnswersThatHaveNoBodyCompleteEmptyWhateverTheirLength) {
    struct Case {
        const char* what;
        const char16_t* verb;
        HttpAnswer answer;
    };
    // The server sends the head alone and closes. A client that waited for the 1000 or 10 bytes
    // announced would see the body cut short and end in finished().
    const Case cases[] = {
        {"HEAD", u"HEAD", HttpAnswer::head(200, "OK", {"Content-Length: 1000"})},
        {"204", u"GET", HttpAnswer::head(204, "No Content", {"Content-Length: 10"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        observer_ = Recorder();
        server_.answer(c.answer);
        start("/no-body", c.verb);
        ASSERT_TRUE(run_to_end());
        EXPECT_EQ(observer_.complete_calls, 1);
        EXPECT_EQ(observer_.finished_calls, 0);
        EXPECT_TRUE(observer_.completed.empty());
        EXPECT_EQ(observer_.progresses.back().status, u"ServerSuccess");
        request_.reset();
    }
}

TEST_F(HttpRequestThreads, DestroyingMidBodyStopsTheWorkerAndSilencesTheObserver) {
    server_.answer(
        HttpAnswer::head(200, "OK", {"Content-Length: 100000"}).send(pattern(5000)).stall());
    start("/slow");
    // Stops in the middle of a body of 100000 bytes with the server stalled, so the request is
    // destroyed while the transfer is still open.
    ASSERT_TRUE(pump_until([this] { return observer_.all_chunks().size() == 5000; }));
    const std::size_t events = observer_.events.size();
    request_.reset();
    // Goes past the 10000 time-out, so that a timer left running would fire and add an event.
    PlatformTest_AdvanceClock(20000);
    pump();
    EXPECT_EQ(observer_.events.size(), events);
    EXPECT_EQ(PlatformTest_OpenConnections(), 0);
    server_.release();
}

TEST_F(HttpRequestThreads, DestroyingWhileConnectingStopsTheWorkerAndReleasesTheConnection) {
    // So many polls that the connection is not reached within the test, which keeps the request in
    // its connecting stage.
    PlatformTest_ScriptConnectionManager(PLATFORMTEST_CONNMGR_AFTER_POLLS, 1000000);
    start("/never");
    // The worker polls the connection's status, waiting between polls on the test clock.
    ASSERT_TRUE(pump_until([] { return PlatformTest_OpenConnections() == 1; }));
    PlatformTest_AdvanceClock(500);
    pump();
    request_.reset();
    pump();
    EXPECT_EQ(observer_.events, (std::vector<std::u16string>{u"progress"}));
    EXPECT_EQ(PlatformTest_OpenConnections(), 0);
    // No answer was queued either: the request is destroyed before it gets as far as the server.
    EXPECT_EQ(server_.connections(), 0);
}

TEST_F(HttpRequestThreads, ObserverMayDeleteTheRequestInAnyCall) {
    const char16_t* calls[] = {u"progress",    u"header",   u"content_length",
                               u"offer_chunk", u"complete", u"finished"};
    for (const char16_t* call : calls) {
        SCOPED_TRACE(liba::narrow(call));
        observer_ = Recorder();
        observer_.delete_at = call;
        // Deleted at the first progress, the request never reaches the server.
        if (std::u16string(call) == u"finished")
            server_.answer(HttpAnswer::with_body(500, "Server Error", {}, "broken"));
        else if (std::u16string(call) != u"progress")
            server_.answer(HttpAnswer::with_body(200, "OK", {"X-A: 1"}, pattern(20000)));
        start("/delete");
        ASSERT_TRUE(pump_until([this] { return observer_.deleted; }));
        const std::size_t events = observer_.events.size();
        PlatformTest_AdvanceClock(20000);
        for (int i = 0; i < 20; ++i) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Neither the clock passing the time-out nor messages still queued may reach the observer
        // once the request is deleted.
        EXPECT_EQ(observer_.events.size(), events);
        EXPECT_EQ(observer_.events.back(), call);
        EXPECT_EQ(PlatformTest_OpenConnections(), 0);
    }
}

TEST_F(HttpRequestThreads, ConnectionManagerScriptsDecideWhetherTheRequestGoesOut) {
    struct Case {
        const char* what;
        PlatformTestConnMgr script;
        int polls;
        bool succeeds;
    };
    const Case cases[] = {
        {"connected at once", PLATFORMTEST_CONNMGR_CONNECTED, 0, true},
        {"connected after polls", PLATFORMTEST_CONNMGR_AFTER_POLLS, 3, true},
        {"disconnected", PLATFORMTEST_CONNMGR_DISCONNECTED, 0, false},
        {"establishing fails", PLATFORMTEST_CONNMGR_FAILS, 0, false},
        {"no connection manager", PLATFORMTEST_CONNMGR_MISSING, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        observer_ = Recorder();
        PlatformTest_ScriptConnectionManager(c.script, c.polls);
        // The server counts over all rounds, so a failing round compares with the count taken
        // before it instead of with zero.
        const int served = server_.connections();
        if (c.succeeds)
            server_.answer(HttpAnswer::with_body(200, "OK", {}, "hello"));
        start("/cm");
        // A plain run_to_end would hang in the round with three polls, because the worker waits
        // between them on a clock that only the test moves.
        ASSERT_TRUE(run_polling_to_end());
        EXPECT_EQ(observer_.complete_calls, c.succeeds ? 1 : 0);
        EXPECT_EQ(observer_.finished_calls, c.succeeds ? 0 : 1);
        if (c.succeeds)
            EXPECT_EQ(observer_.completed, "hello");
        else
            EXPECT_EQ(server_.connections(), served);
        request_.reset();
        EXPECT_EQ(PlatformTest_OpenConnections(), 0);
    }
}

TEST_F(HttpRequestThreads, UrlIsSentAsGivenAndControlCharactersAreRefused) {
    server_.answer(HttpAnswer::with_body(200, "OK", {}, "ok"));
    // The escapes must go out as written: decoded, %0D%0A would break the request line in two and
    // leave "Injected: yes" as a header. The part from '#' on is not sent.
    start("/a%0D%0AInjected:%20yes?q=%0D%0A#part");
    ASSERT_TRUE(run_to_end());
    ASSERT_EQ(server_.requests().size(), 1u);
    const std::string sent = server_.requests()[0];
    EXPECT_EQ(sent.rfind("GET /a%0D%0AInjected:%20yes?q=%0D%0A HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(sent.find("\r\nInjected"), std::string::npos);
    request_.reset();

    for (const char16_t* bad : {u"/a\r\nInjected: yes", u"/a\nb", u"/a\x7F"}) {
        observer_ = Recorder();
        start_url(liba::widen(server_.url("")) + bad);
        // No message is pumped before this check, so the refusal has to be reported from within
        // send_request.
        EXPECT_TRUE(observer_.ended);
        EXPECT_EQ(observer_.finished_calls, 1);
        EXPECT_EQ(observer_.progresses.back().status, u"ServerSendFailed");
        request_.reset();
    }
    // Still the one request from the first half, so none of the refused addresses reached the
    // server.
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(HttpRequestThreads, AddedHeadersAndTheBodyReachTheServer) {
    server_.answer(HttpAnswer::with_body(201, "Created", {}, ""));
    // Built by hand instead of through start(), because headers have to be added between
    // construction and sending. The recorder's owner stays null, so no call deletes the request.
    request_ = std::make_unique<os::HTTPRequest>(liba::widen(server_.url("/post")), u"POST",
                                                 &observer_, u"Talkmesh test");
    EXPECT_TRUE(request_->add_headers(u"X-One: 1\r\nX-Two: two"));
    // Adding a name again replaces its value, so the server must see one X-One line and not two.
    EXPECT_TRUE(request_->add_headers(u"X-One: replaced"));
    request_->send_request(liba::ByteBuffer(9, "some data"));
    ASSERT_TRUE(run_to_end());
    EXPECT_EQ(observer_.complete_calls, 1);
    EXPECT_TRUE(observer_.completed.empty());
    const std::string sent = server_.requests().at(0);
    EXPECT_EQ(sent.rfind("POST /post HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(sent.find("\r\nX-One: replaced\r\n"), std::string::npos);
    EXPECT_EQ(sent.find("X-One: 1"), std::string::npos);
    EXPECT_NE(sent.find("\r\nX-Two: two\r\n"), std::string::npos);
    EXPECT_NE(sent.find("\r\nUser-Agent: Talkmesh test\r\n"), std::string::npos);
    // The server records head and body as one string, so the nine bytes of "some data" are its
    // tail.
    EXPECT_EQ(sent.substr(sent.size() - 9), "some data");
    // A request goes out once.
    const std::size_t events = observer_.events.size();
    // The second call returns false and leaves the observer alone: the request has already
    // reported its one ending.
    EXPECT_FALSE(request_->send_request(liba::ByteBuffer()));
    pump();
    EXPECT_EQ(observer_.events.size(), events);
    EXPECT_EQ(server_.requests().size(), 1u);
    request_.reset();

    // A header that would split into two lines is refused; the request can only fail.
    observer_ = Recorder();
    request_ = std::make_unique<os::HTTPRequest>(liba::widen(server_.url("/post")), u"GET",
                                                 &observer_, u"Talkmesh test");
    // A lone carriage return is enough for the refusal. The request remembers it, so the later
    // send fails at once with a single finished().
    EXPECT_FALSE(request_->add_headers(u"X-One: 1\rInjected: yes"));
    EXPECT_FALSE(request_->send_request(liba::ByteBuffer()));
    EXPECT_EQ(observer_.finished_calls, 1);
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(HttpRequestThreads, LogShowsHeadersButHidesCookiesAndCredentials) {
    const char16_t* const key = u"HKEY_CURRENT_USER\\Software\\Zarni";
    ASSERT_TRUE(os::reg_write_dword(key, u"Log", 1));
    server_.answer(HttpAnswer::with_body(
        200, "OK",
        {"Set-Cookie: session=cookie-secret", "Authorization: Basic auth-secret", "X-Plain: shown"},
        "ok"));
    start("/log");
    ASSERT_TRUE(run_to_end());
    // Destroyed before the file is read, because the destructor writes the last line looked for
    // below.
    request_.reset();
    os::reg_write_dword(key, u"Log", 0);
    os::log_stream(); // closes the file
    std::ifstream in(
        root_.host_path("/Temp/" + liba::narrow(os::expand_path(u"%app_name%")) + ".txt"),
        std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The log is UTF-16: its ASCII is every other byte.
    std::string text;
    // Starts at 2 to step over the first two-byte unit; from there the ASCII byte comes first in
    // each pair.
    for (std::size_t i = 2; i < bytes.size(); i += 2)
        text.push_back(bytes[i]);
    EXPECT_NE(text.find("HTTP Header x-plain: shown\n"), std::string::npos);
    EXPECT_NE(text.find("HTTP Header set-cookie: (hidden)\n"), std::string::npos);
    EXPECT_NE(text.find("HTTP Header authorization: (hidden)\n"), std::string::npos);
    // Both hidden values end in "secret", so one search covers the cookie and the credentials.
    EXPECT_EQ(text.find("secret"), std::string::npos);
    // The request's own story is told too.
    EXPECT_NE(text.find("Request constructed at "), std::string::npos);
    EXPECT_NE(text.find("~HTTPRequestImpl() finish at "), std::string::npos);
}

} // namespace
