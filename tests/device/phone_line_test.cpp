/*
 * Steps PhoneLine through incoming and placed calls with no device running. Ringing and hanging up
 * report through a vector supplied by the caller, which the tests clear between steps so that each
 * step's events stand alone. One call holds the line at a time: until it is hung up, other callers
 * and outgoing calls are refused.
 */
#include "device/server/phone_line.h"

#include "platform/errors.h"
#include "platform/phone.h"
#include "platform/tapi.h"

#include <gtest/gtest.h>

namespace {

using device::LineEvent;
using device::PhoneLine;

// Reduces events to their message codes in order, so a whole sequence is compared at once and the
// parameters can then be checked by index.
std::vector<std::uint32_t> messages(const std::vector<LineEvent>& events) {
    std::vector<std::uint32_t> m;
    for (const LineEvent& e : events)
        m.push_back(e.message);
    return m;
}

TEST(PhoneLine, AFirstRingOffersTheCallAndTellsTheCallerAfterTheRing) {
    PhoneLine line(true);
    std::vector<LineEvent> events;
    std::string error;
    ASSERT_TRUE(line.ring(u"+1 555 1234567", events, error));
    // The order matters: the offer and call state come first, then the ring at index 2, then the
    // caller's number at index 3.
    EXPECT_EQ(messages(events), (std::vector<std::uint32_t>{LINE_APPNEWCALL, LINE_CALLSTATE,
                                                            LINE_LINEDEVSTATE, LINE_CALLINFO}));
    EXPECT_EQ(events[2].param1, DWORD(LINEDEVSTATE_RINGING));
    EXPECT_EQ(events[2].param3, 1u);
    EXPECT_EQ(events[3].param1, DWORD(LINECALLINFOSTATE_CALLERID));
    EXPECT_EQ(events[3].call.number, u"+1 555 1234567");
    EXPECT_FALSE(events[3].call.withheld);
    EXPECT_EQ(line.active_calls(), 1u);

    events.clear();
    // The same number ringing again continues the same call: there is one event, and its ring
    // count in param3 goes from 1 to 2.
    ASSERT_TRUE(line.ring(u"+1 555 1234567", events, error));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, DWORD(LINE_LINEDEVSTATE));
    EXPECT_EQ(events[0].param3, 2u);
}

TEST(PhoneLine, ABusyLineRefusesOtherCallersAndCalls) {
    PhoneLine line(true);
    std::vector<LineEvent> events;
    std::string error;
    // No number at all means that the caller withheld it.
    ASSERT_TRUE(line.ring(std::nullopt, events, error));
    EXPECT_TRUE(events.back().call.withheld);
    events.clear();
    EXPECT_FALSE(line.ring(u"555", events, error));
    EXPECT_NE(error.find("busy"), std::string::npos);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(line.dial(u"555"), ERROR_BUSY);
    // An empty number counts as withheld too, so it matches the call already ringing and is not
    // refused as a second caller.
    EXPECT_TRUE(line.ring(std::u16string(), events, error)) << "the withheld caller rings on";
}

TEST(PhoneLine, HangingUpDisconnectsTheCallAndFreesTheLine) {
    PhoneLine line(true);
    std::vector<LineEvent> events;
    std::string error;
    // With no call on the line there is nothing to hang up, so this fails.
    EXPECT_FALSE(line.hang_up(events, error));
    ASSERT_TRUE(line.ring(u"555", events, error));
    // Saved before the events are cleared, to compare with the disconnect and with the next call.
    const std::uint32_t call = events.back().call.id;
    events.clear();
    ASSERT_TRUE(line.hang_up(events, error));
    ASSERT_EQ(messages(events), (std::vector<std::uint32_t>{LINE_CALLSTATE, LINE_CALLSTATE}));
    EXPECT_EQ(events[0].param1, DWORD(LINECALLSTATE_DISCONNECTED));
    EXPECT_EQ(events[0].call.id, call) << "the disconnect names the call that ended";
    EXPECT_EQ(events[1].param1, DWORD(LINECALLSTATE_IDLE));
    EXPECT_EQ(line.active_calls(), 0u);
    events.clear();
    ASSERT_TRUE(line.ring(u"556", events, error));
    // The next call gets a new id, so a late reference to the ended call cannot be taken for it.
    EXPECT_NE(events.back().call.id, call);
}

TEST(PhoneLine, PlacedCallsAreListedAndEndedByHangingUp) {
    PhoneLine line(true);
    // dial returns 0 on success and an error code otherwise, unlike ring and hang_up, which return
    // true.
    ASSERT_EQ(line.dial(u"112"), 0);
    EXPECT_EQ(line.active_calls(), 1u);
    std::vector<LineEvent> events;
    std::string error;
    ASSERT_TRUE(line.hang_up(events, error));
    EXPECT_TRUE(events.empty()) << "outgoing calls are not offered to the line's owners";
    ASSERT_EQ(line.dial(u"113"), 0);
    // Ended calls stay in the list: 112 is marked as ended while 113 is still running.
    ASSERT_EQ(line.placed().size(), 2u);
    EXPECT_EQ(line.placed()[0].number, u"112");
    EXPECT_TRUE(line.placed()[0].ended);
    EXPECT_FALSE(line.placed()[1].ended);
}

TEST(PhoneLine, WithoutTelephonyNothingRingsAndNothingIsPlaced) {
    PhoneLine line(false);
    std::vector<LineEvent> events;
    std::string error;
    EXPECT_FALSE(line.ring(u"555", events, error));
    EXPECT_EQ(line.dial(u"555"), ERROR_NOT_SUPPORTED);
    // The refused ring and dial leave neither an active call nor a placed one behind.
    EXPECT_EQ(line.active_calls(), 0u);
    EXPECT_TRUE(line.placed().empty());
}

} // namespace
