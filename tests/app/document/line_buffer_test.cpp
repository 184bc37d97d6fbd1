/*
 * Checks how read_line_structure enlarges a LineBuffer until a telephony structure fits, and how
 * caller_id_number takes the caller's number out of a LINECALLINFO. In the growth tests a callable
 * stands in for the telephony call: it reads the size stated in the buffer's first four bytes and
 * may write the needed size into the next four, and its result and that size decide whether a
 * larger try follows. The caller id tests lay out the block by hand and compare the optional text
 * that comes back.
 */
#include "app/document/line_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A line that needs `needed` bytes for the whole structure, and `fixed` for its fixed part.
struct FakeLine {
    DWORD fixed = 64;
    DWORD needed = 64;
    // A nonzero value is returned after the stated size has been recorded but before any sizes are
    // compared.
    LONG error = 0;
    int calls = 0;
    std::vector<DWORD> sizes_seen;

    LONG operator()(BYTE* buffer) {
        ++calls;
        DWORD total = 0;
        std::memcpy(&total, buffer, sizeof total);
        sizes_seen.push_back(total);
        if (error)
            return error;
        // Nothing is written in this case, so the error code alone has to bring on the next try.
        if (total < fixed)
            return LINEERR_STRUCTURETOOSMALL;
        // The call succeeds even when `needed` exceeds `total`; the reader has to compare the two
        // sizes itself.
        std::memcpy(buffer + 4, &needed, 4);
        return 0;
    }
};

TEST(LineStructureGrowth, GrowsByTheStepUntilTheWholeStructureFits) {
    FakeLine line;
    line.needed = 2500;
    LineBuffer buffer;
    // std::ref keeps the counts in this `line`; passed by value, they would end up in a copy.
    EXPECT_EQ(read_line_structure(buffer, std::ref(line)), 0);
    // 1000 and 2000 are below 2500, so the third try is the first that fits.
    EXPECT_EQ(line.sizes_seen, (std::vector<DWORD>{1000, 2000, 3000}));
    EXPECT_EQ(buffer.size(), 3000u);
}

TEST(LineStructureGrowth, GrowsWhileTheFixedPartDoesNotFit) {
    FakeLine line;
    line.fixed = 1500;
    line.needed = 1500;
    LineBuffer buffer;
    EXPECT_EQ(read_line_structure(buffer, std::ref(line)), 0);
    EXPECT_EQ(line.sizes_seen, (std::vector<DWORD>{1000, 2000}));
}

TEST(LineStructureGrowth, StopsAtTheLimitWhenTheLineAlwaysWantsMore) {
    // The first case fails on each try with the error code, the second succeeds but asks for more;
    // both must end in the same error.
    for (DWORD fixed : {DWORD(0xFFFFFFFF), DWORD(64)}) {
        FakeLine line;
        line.fixed = fixed;
        line.needed = 0xFFFFFFFF; // succeeds but never has room (for the second case)
        LineBuffer buffer;
        EXPECT_EQ(read_line_structure(buffer, std::ref(line)), LINEERR_STRUCTURETOOSMALL);
        EXPECT_EQ(line.calls, int(kLineBufferLimit / kLineBufferStep));
        EXPECT_LE(buffer.size(), kLineBufferLimit);
    }
}

TEST(LineStructureGrowth, AnyOtherErrorStopsAtOnce) {
    FakeLine line;
    line.error = LINEERR_INVALCALLHANDLE;
    LineBuffer buffer;
    EXPECT_EQ(read_line_structure(buffer, std::ref(line)), LINEERR_INVALCALLHANDLE);
    EXPECT_EQ(line.calls, 1);
}

TEST(LineStructureGrowth, EachTryGetsAZeroedBufferThatStatesItsSize) {
    LineBuffer buffer;
    int tries = 0;
    read_line_structure(buffer, [&](BYTE* data) -> LONG {
        DWORD total = 0;
        std::memcpy(&total, data, 4);
        EXPECT_EQ(total, buffer.size());
        for (DWORD i = 4; i < total; ++i)
            EXPECT_EQ(data[i], 0) << "byte " << i << " of try " << tries;
        std::memset(data + 4, 0xAB, total - 4); // garbage a later try must not see
        // The first two tries ask for one byte more than they got and the third for exactly its
        // size, so an equal size must count as fitting.
        DWORD needed = ++tries < 3 ? total + 1 : total;
        std::memcpy(data + 4, &needed, 4);
        return 0;
    });
    EXPECT_EQ(tries, 3);
}

// Call information with a caller id placed at `offset` with `size` bytes, `used` bytes filled.
LineBuffer call_info(DWORD offset, DWORD size, DWORD used, const std::u16string& text,
                     DWORD buffer_size = 1000) {
    LineBuffer buffer;
    buffer.reset(buffer_size);
    LINECALLINFO info{};
    info.dwTotalSize = buffer_size;
    info.dwNeededSize = used;
    info.dwUsedSize = used;
    info.dwCallerIDFlags = LINECALLPARTYID_ADDRESS;
    info.dwCallerIDOffset = offset;
    info.dwCallerIDSize = size;
    std::memcpy(buffer.data(), &info, sizeof info);
    // An offset beyond the buffer leaves no room and nothing is copied. Without the test, 1000 -
    // 0xFFFFFFF0 would wrap round to 1016.
    const std::size_t room = buffer_size > offset ? buffer_size - offset : 0;
    std::memcpy(buffer.data() + (room ? offset : 0), text.data(), std::min(room, text.size() * 2));
    return buffer;
}

TEST(CallerIdNumber, TakesTheTextWithinTheUsedSize) {
    const DWORD at = sizeof(LINECALLINFO);
    // The explicit length keeps the final zero: 16 characters and the zero make 34 bytes.
    const std::u16string text(u"+44 20 7946 0018\0", 17);
    // An empty text means that there is no caller id, nullopt that offset and size cannot be used.
    // In the wrapping case 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would pass a check of the
    // sum alone.
    struct Case {
        const char* what;
        DWORD offset, size, used;
        std::optional<std::u16string> expected;
    } cases[] = {
        {"whole text with its zero", at, 34, at + 34, u"+44 20 7946 0018"},
        {"no caller id", 0, 0, at, u""},
        {"text without a zero", at, 6, at + 6, u"+44"},
        {"size past the used size", at, 34, at + 32, std::nullopt},
        {"offset past the used size", at + 100, 2, at + 34, std::nullopt},
        {"odd size", at, 33, at + 34, std::nullopt},
        {"offset and size that wrap around", 0xFFFFFFF0u, 0x20, at + 34, std::nullopt},
        {"size beyond the buffer", at, 0xFFFFFFFEu, 0xFFFFFFFFu, std::nullopt},
    };
    for (const Case& c : cases) {
        LineBuffer buffer = call_info(c.offset, c.size, c.used, text);
        EXPECT_EQ(caller_id_number(buffer), c.expected) << c.what;
    }
}

TEST(CallerIdNumber, AUsedSizeBeyondTheBufferIsHeldToTheBuffer) {
    const DWORD at = sizeof(LINECALLINFO);
    // The id ends at `at` + 40, within the stated 5000 bytes but 20 bytes past the real buffer.
    LineBuffer buffer = call_info(at, 40, 5000, std::u16string(20, u'7'), at + 20);
    EXPECT_EQ(caller_id_number(buffer), std::nullopt);
}

} // namespace
