/*
 * Checks how long named objects and shared memory live, and what a name leads to once handles and
 * views are gone. A table of creators runs one close-and-recreate sequence over events and a
 * mutex, while the mapping tests pass length-prefixed text through shared blocks, inside one
 * process and to a helper process. The main evidence is GetLastError right after a create:
 * ERROR_ALREADY_EXISTS means the old object was found, ERROR_SUCCESS that a new one was made. It
 * has to be read before another call can change it.
 */
#include "tests/device/device_fixture.h"

#include "platform/kernel.h"
#include "platform/mapping.h"

#include <cstring>
#include <string>
#include <thread>

namespace device_test {
namespace {

using NamedObjectLifetimeDevice = DeviceTest;
using SharedMemoryDevice = DeviceTest;

// Makes a named object of one kind in the signalled (or owned) state.
struct Kind {
    // Shown in failure traces, and also compared with "mutex" to pick the checks, so renaming that
    // entry changes what is tested.
    const char* label;
    HANDLE (*make_signalled)(const char16_t* name);
    // Asks for an unsignalled, unowned object, so a signalled or owned state seen through the
    // result must come from an object that already existed.
    HANDLE (*open)(const char16_t* name);
};

const Kind kKinds[] = {
    {"auto-reset event", [](const char16_t* n) { return CreateEventW(nullptr, FALSE, TRUE, n); },
     [](const char16_t* n) { return CreateEventW(nullptr, FALSE, FALSE, n); }},
    {"manual event", [](const char16_t* n) { return CreateEventW(nullptr, TRUE, TRUE, n); },
     [](const char16_t* n) { return CreateEventW(nullptr, TRUE, FALSE, n); }},
    // Owned by this thread, so another thread finds it taken.
    {"mutex", [](const char16_t* n) { return CreateMutexW(nullptr, TRUE, n); },
     [](const char16_t* n) { return CreateMutexW(nullptr, FALSE, n); }},
};

// Polls from a new thread because a mutex is recursive and its owner's own wait would succeed.
// Only a time-out counts as taken. A mutex the poll acquires is released before the thread ends,
// or it would be abandoned. For an event that release does nothing useful and its result is
// ignored, but the poll does consume an auto-reset signal.
bool taken_elsewhere(HANDLE object) {
    DWORD got = WAIT_FAILED;
    std::thread other([&] {
        got = WaitForSingleObject(object, 0);
        if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED)
            ReleaseMutex(object);
    });
    other.join();
    return got == WAIT_TIMEOUT;
}

TEST_F(NamedObjectLifetimeDevice, ObjectEndsWithItsLastHandleAndTheNameMakesAFreshOne) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.label);
        const char16_t* name = u"Lifetime";
        // A raw handle, because the test closes it by hand while second is still open.
        HANDLE first = kind.make_signalled(name);
        ASSERT_NE(first, nullptr);
        Handle second(kind.open(name));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
        // The second handle keeps the object, state and all, after the first is closed.
        CloseHandle(first);
        const bool mutex = kind.label == std::string("mutex");
        if (mutex) {
            EXPECT_TRUE(taken_elsewhere(second.get()));
            // Ownership belongs to the thread, not to the handle it was gained through, so the
            // release works through second after first is closed.
            EXPECT_TRUE(ReleaseMutex(second.get()));
        } else {
            EXPECT_FALSE(taken_elsewhere(second.get()));
        }
        // This is the last handle; while it stayed open, the create below would find the old
        // object.
        second.close();

        Handle fresh(kind.open(name));
        ASSERT_TRUE(fresh);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "the old object outlived its handles";
        if (mutex) {
            EXPECT_EQ(WaitForSingleObject(fresh.get(), 0), WAIT_OBJECT_0); // free, not abandoned
            ReleaseMutex(fresh.get());
        } else {
            // The manual event was still set when its last handle closed, so a time-out shows that
            // no state carried over. The auto-reset one had already been consumed by the poll
            // above.
            EXPECT_EQ(WaitForSingleObject(fresh.get(), 0), WAIT_TIMEOUT);
        }
    }
}

// The layout is a 4-byte length in bytes, then 16-bit units: "Mail" is stored as 8 followed by
// four units. The loop stops at 258 units, which is (520 - 4) / 2, so a wrong length cannot lead
// it past a 520-byte block. Each unit is cut to one char, so this suits ASCII text only.
std::string read_text(const void* view) {
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, view, 4);
    std::string out;
    const auto* units = reinterpret_cast<const char16_t*>(static_cast<const char*>(view) + 4);
    for (std::uint32_t i = 0; i < bytes / 2 && i < 258; ++i)
        out += char(units[i]);
    return out;
}

// Counterpart of read_text. The length is in bytes, so "Phone" writes 10, and no terminator
// follows. The text must fit the view: at most 258 characters in a 520-byte block.
void write_text(void* view, const std::string& text) {
    std::uint32_t bytes = std::uint32_t(text.size() * 2);
    std::memcpy(view, &bytes, 4);
    auto* units = reinterpret_cast<char16_t*>(static_cast<char*>(view) + 4);
    for (std::size_t i = 0; i < text.size(); ++i)
        units[i] = char16_t(text[i]);
}

TEST_F(NamedObjectLifetimeDevice, MappingWhoseHandleIsClosedStaysFindableWhileAViewIsMapped) {
    const char16_t* name = u"ZarniStepcaster_ExchangeBuffer";
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 520, name);
    ASSERT_NE(mapping, nullptr);
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    // From here only the view keeps the block alive, and the text is written after the handle is
    // gone.
    ASSERT_TRUE(CloseHandle(mapping));
    write_text(view, "Mail");

    HANDLE again = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 520, name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    void* second = MapViewOfFile(again, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(read_text(second), "Mail");
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_TRUE(UnmapViewOfFile(second));
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The address no longer belongs to a view, so a second unmap fails.
    EXPECT_FALSE(UnmapViewOfFile(view));

    // The last view is gone: the name now makes a new, zeroed block.
    HANDLE fresh = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 520, name);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    void* zeroed = MapViewOfFile(fresh, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(zeroed, nullptr);
    // A zeroed block has length 0 and reads as empty; "Mail" here would mean the old block was
    // reused.
    EXPECT_EQ(read_text(zeroed), "");
    UnmapViewOfFile(zeroed);
    CloseHandle(fresh);
}

TEST_F(SharedMemoryDevice, BlockWrittenByOneProcessIsReadByAnother) {
    Child writer({helper_program(), "write-shared", "Exchange", "Mail"});
    // The helper must have made the block first, otherwise the create below would make it and not
    // report ERROR_ALREADY_EXISTS.
    ASSERT_EQ(writer.read_line(), "written");
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 520, u"Exchange");
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    CloseHandle(mapping);
    EXPECT_EQ(read_text(view), "Mail");

    // And back the other way.
    write_text(view, "Phone");
    Handle read(CreateEventW(nullptr, FALSE, FALSE, u"Exchange.read"));
    // The new text is in place before the set, so a helper woken by this event does not find the
    // old "Mail".
    ASSERT_TRUE(SetEvent(read.get()));
    EXPECT_EQ(writer.read_line(), "reply=Phone");
    EXPECT_EQ(writer.wait().exit_code, 0);
    UnmapViewOfFile(view);
}

TEST_F(SharedMemoryDevice, ViewsAreCheckedAgainstTheMapping) {
    Handle read_only(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 4096, u"Read only"));
    ASSERT_TRUE(read_only);
    SetLastError(0);
    EXPECT_EQ(MapViewOfFile(read_only.get(), FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // One byte more than the 4096 of the mapping is refused.
    EXPECT_EQ(MapViewOfFile(read_only.get(), FILE_MAP_READ, 0, 0, 4097), nullptr);
    // With no file behind the mapping there is nothing to take a size from, so size 0 is an error.
    EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, u"Empty"),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A mapping cannot be waited on, so even a poll fails instead of timing out.
    EXPECT_EQ(WaitForSingleObject(read_only.get(), 0), WAIT_FAILED);
}

} // namespace
} // namespace device_test
