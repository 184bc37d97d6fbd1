// The local heap and the clipboard a process keeps without a device: blocks known by their
// handles, one holder at a time, formats kept until emptied, and blocks the clipboard refuses
// left with the caller.
#include "platform/clipboard.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(LocalHeap, BlocksKnowTheirSizeAndStaleOrForeignHandlesFailCleanly) {
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 6);
    ASSERT_TRUE(block);
    EXPECT_EQ(LocalSize(block), 6u);
    EXPECT_EQ(std::memcmp(block, "\0\0\0\0\0\0", 6), 0);
    // A block of no bytes still has a handle of its own, so it cannot be mistaken for a failed
    // allocation.
    HLOCAL empty = LocalAlloc(LMEM_FIXED, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(LocalSize(empty), 0u);
    EXPECT_EQ(LocalFree(empty), nullptr);

    EXPECT_EQ(LocalFree(block), nullptr);
    int foreign = 0;
    for (HLOCAL stale : {block, static_cast<HLOCAL>(&foreign)}) {
        // Cleared in each round, so the error read below was set by this LocalSize call and not
        // left from the round before.
        SetLastError(0);
        EXPECT_EQ(LocalSize(stale), 0u);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        // A failed free gives the handle back; success gives null.
        EXPECT_EQ(LocalFree(stale), stale);
    }
    EXPECT_FALSE(LocalAlloc(0x1000, 4)) << "unknown flags";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(LocalAlloc(LMEM_MOVEABLE, 0xFFFFFFFFu));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
}

HLOCAL block_of(const std::u16string& text) {
    // Counts the terminator: "early" is 6 units, so 12 bytes.
    const UINT bytes = UINT((text.size() + 1) * 2);
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, bytes);
    std::memcpy(block, text.c_str(), bytes);
    return block;
}

std::u16string text_in(HANDLE block) {
    // Undoes block_of: 12 bytes are 6 units, less the terminator. A null handle gives a text that
    // shows up plainly in a failed comparison.
    return block ? std::u16string(static_cast<const char16_t*>(block), LocalSize(block) / 2 - 1)
                 : u"(none)";
}

TEST(Clipboard, KeepsEachFormatUntilEmptiedAndOnlyWhileHeldOpen) {
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
    HLOCAL refused = block_of(u"early");
    EXPECT_FALSE(SetClipboardData(CF_UNICODETEXT, refused)) << "not open";
    EXPECT_EQ(LocalFree(refused), nullptr) << "a refused block stays the caller's";

    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HLOCAL block = block_of(u"Copied text");
    // Once accepted the block is the clipboard's, so the test does not free it; the refused one
    // below is still the test's to free.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
    HLOCAL odd = block_of(u"x");
    EXPECT_FALSE(SetClipboardData(99, odd)) << "a format the clipboard does not keep";
    LocalFree(odd);
    int foreign = 0;
    // The format is fine here, but the address is no heap block.
    EXPECT_FALSE(SetClipboardData(CF_TEXT, &foreign));
    EXPECT_TRUE(CloseClipboard());
    // The first close ended the hold, so there is nothing left to close.
    EXPECT_FALSE(CloseClipboard());

    // Opening again shows that the text outlived the close; only emptying removes it.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(text_in(GetClipboardData(CF_UNICODETEXT)), u"Copied text");
    EXPECT_FALSE(GetClipboardData(CF_DIB));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_FALSE(GetClipboardData(CF_UNICODETEXT));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(GetClipboardData(CF_UNICODETEXT)) << "closed";
}

} // namespace
