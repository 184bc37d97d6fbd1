/*
 * Checks the platform's file calls against a temporary device root, comparing what the handheld
 * interface reports with the host files underneath. The fixtures build on FileTest, whose helpers
 * read and write host files directly, so a state can be prepared or verified without the calls
 * under test. Handle closes what a test opens; because an open file restricts later opens, deletes
 * and moves, tests reset it before a step that needs the file free. One table of share modes is
 * run twice, within this process and against a forked HolderProcess. Last errors are read right
 * after the call they belong to, before another platform call can replace them.
 */
#include "platform/file.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// In the tables below an access of 0 asks for neither reading nor writing, and a share of 0 lets
// no other reader or writer in.
constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD RW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;
constexpr DWORD SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Right for ASCII only: a unit above 0xFF loses its high byte. The paths and names here stay
// within ASCII.
std::string ascii(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// A platform handle closed when the holder ends.
class Handle {
public:
    // Takes ownership of the handle. Copying is ruled out because two holders would close the same
    // handle twice. Searches may be held too, since CloseHandle ends them as well.
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    // Both INVALID_HANDLE_VALUE and null count as holding nothing.
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    // Forgets the handle after closing it, so a later reset or the destructor does not close a
    // value that may by then belong to something else.
    void reset() {
        if (valid())
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// A string_view need not end in a null character, which CreateFileW relies on, so the path is
// copied into a string first.
HANDLE open(std::u16string_view path, DWORD access, DWORD share, DWORD creation) {
    std::u16string text(path);
    return CreateFileW(text.c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// A short write counts as a failure, so true means that the whole text was taken.
bool write_text(HANDLE file, std::string_view text) {
    DWORD written = 0;
    return WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) &&
           written == text.size();
}

// Reads up to count bytes from the handle's position and moves it on. A failed read gives
// "<failed>", which keeps it apart from the empty string of a successful read at the end of the
// file.
std::string read_text(HANDLE file, DWORD count = 4096) {
    std::string text(count, '\0');
    DWORD read = 0;
    if (!ReadFile(file, text.data(), count, &read, nullptr))
        return "<failed>";
    text.resize(read);
    return text;
}

class FileTest : public ::testing::Test {
protected:
    // Writes a host file (and its folders) behind the platform's back.
    void write_host(const std::string& handheld, const std::string& text) {
        fs::path path = root.host_path(handheld);
        fs::create_directories(path.parent_path());
        // An existing file is cut and rewritten. The temporary stream closes at the end of the
        // statement, so the next platform call sees the full content.
        std::ofstream(path, std::ios::binary) << text;
    }
    // A missing file reads as an empty string, so a test for absence has to use host_exists.
    std::string read_host(const std::string& handheld) const {
        std::ifstream in(root.host_path(handheld), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The tests need this to be an exact look at the host, case included: once b.txt has been
    // renamed to B.Txt, b.txt must count as gone.
    bool host_exists(const std::string& handheld) const {
        return fs::exists(root.host_path(handheld));
    }
    // Sorted by byte value, because directory_iterator promises no order. The names keep the case
    // they have on the host.
    std::vector<std::string> host_names(const std::string& handheld_folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root.host_path(handheld_folder)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Each test gets a new fixture object and so a root of its own. Handles local to a test body
    // are closed before this member is destroyed.
    test_support::TempDeviceRoot root;
};

// ---- paths ----

using FilePaths = FileTest;

TEST_F(FilePaths, LookupIgnoresCaseAndTakesBothSeparators) {
    write_host("\\My Documents\\Notes\\Shopping List.TXT", "eggs");
    // The exact spelling, another case, forward slashes, and a mix of both separators must all
    // lead to the one file.
    for (const char16_t* path :
         {u"\\My Documents\\Notes\\Shopping List.TXT", u"\\my documents\\NOTES\\shopping list.txt",
          u"/My Documents/notes/Shopping List.txt", u"\\MY DOCUMENTS/notes\\SHOPPING LIST.TXT"}) {
        SCOPED_TRACE(ascii(path));
        Handle file(open(path, R, SR, OPEN_EXISTING));
        ASSERT_TRUE(file.valid());
        EXPECT_EQ(read_text(file.get()), "eggs");
    }
}

// The host may hold names the handheld would take as one (written behind its back): the entry
// in the case given wins at every step, else the first in byte order.
TEST_F(FilePaths, TwinsInAnotherCaseLeaveTheExactNameItsOwnEntry) {
    write_host("\\Temp\\Box\\Note.txt", "Box Note");
    write_host("\\Temp\\Box\\note.txt", "Box note");
    write_host("\\Temp\\box\\Note.txt", "box Note");
    // For "\Temp\box\note.txt" the folder box matches exactly and holds just Note.txt, giving "box
    // Note"; the search does not go back to Box for its exact note.txt. For "\Temp\BOX\NOTE.TXT"
    // nothing matches exactly, so Box comes before box and Note.txt before note.txt, as capitals
    // have lower byte values.
    const struct {
        const char16_t* path;
        const char* content;
    } cases[] = {
        {u"\\Temp\\Box\\Note.txt", "Box Note"}, {u"\\Temp\\Box\\note.txt", "Box note"},
        {u"\\Temp\\box\\Note.txt", "box Note"}, {u"\\Temp\\box\\note.txt", "box Note"},
        {u"\\Temp\\BOX\\NOTE.TXT", "Box Note"}, {u"\\temp\\box\\NOTE.TXT", "box Note"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ascii(c.path));
        Handle file(open(c.path, R, SR, OPEN_EXISTING));
        ASSERT_TRUE(file.valid());
        EXPECT_EQ(read_text(file.get()), c.content);
    }
}

TEST_F(FilePaths, NewNamesKeepTheCaseGivenInsideFoldersFoundInAnyCase) {
    // The folder is found as "My Documents" despite the case given, while the new last name is
    // stored as written.
    ASSERT_TRUE(CreateDirectoryW(u"\\my documents\\Voice Tags", nullptr));
    Handle created(open(u"\\MY DOCUMENTS\\voice tags\\Call Home.wav", W, 0, CREATE_NEW));
    ASSERT_TRUE(created.valid());
    // The file was opened with a share of 0. Closing it makes sure the next failure comes from the
    // name being taken and not from sharing.
    created.reset();
    EXPECT_EQ(host_names("\\My Documents"), std::vector<std::string>{"Voice Tags"});
    EXPECT_EQ(host_names("\\My Documents\\Voice Tags"), std::vector<std::string>{"Call Home.wav"});

    // The same name in another case is the same file.
    Handle again(open(u"\\My Documents\\Voice Tags\\CALL HOME.WAV", W, 0, CREATE_NEW));
    EXPECT_FALSE(again.valid());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(host_names("\\My Documents\\Voice Tags"), std::vector<std::string>{"Call Home.wav"});
}

TEST_F(FilePaths, PathsLeavingTheRootOrNamingThePrivateFolderAreRefused) {
    write_host("\\Temp\\ok.txt", "ok");
    // Lies beside the device root, where the paths with ".." would land if they were followed:
    // from "\Temp", one step up is the root and the second its parent.
    const std::string outside = fs::path(root.path()).parent_path() / "escape.txt";
    // The rows cover ".." with either separator, a "." folder, characters a name may not hold, and
    // the private folder in two spellings.
    for (const char16_t* path :
         {u"\\Temp\\..\\..\\escape.txt", u"..\\escape.txt", u"\\Temp/../../escape.txt",
          u"\\Temp\\.\\x.txt", u"\\Temp\\a<b.txt", u"\\Temp\\a|b.txt", u"\\Temp\\a:b.txt",
          u"\\.talkmesh\\settings", u"/.TALKMESH/settings"}) {
        SCOPED_TRACE(ascii(path));
        // CREATE_ALWAYS would leave a file behind for any path that got through, which the checks
        // after the loop would find.
        Handle file(open(path, RW, 0, CREATE_ALWAYS));
        EXPECT_FALSE(file.valid());
        EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(CreateDirectoryW(path, nullptr));
        EXPECT_FALSE(DeleteFileW(path));
        // The source exists, so copy and move can fail on the target path alone.
        EXPECT_FALSE(CopyFileW(u"\\Temp\\ok.txt", path, FALSE));
        EXPECT_FALSE(MoveFileW(u"\\Temp\\ok.txt", path));
        WIN32_FIND_DATAW data;
        EXPECT_EQ(FindFirstFileW(path, &data), INVALID_HANDLE_VALUE);
    }
    WIN32_FIND_DATAW data;
    // With a wildcard as the last name, it is the folder part of the pattern that has to be
    // refused.
    EXPECT_EQ(FindFirstFileW(u"\\Temp\\..\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileW(u"\\.talkmesh\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(host_exists("\\.talkmesh\\settings"));
    EXPECT_EQ(read_host("\\Temp\\ok.txt"), "ok");
}

// ---- creation dispositions ----

struct CreationCase {
    const char* name;
    DWORD creation;
    bool file_exists_before;
    bool opens;
    // Checked after successful opens too: CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing
    // file and still report ERROR_ALREADY_EXISTS.
    DWORD last_error;
    // An empty string means that an empty file is left, which is a different outcome from null.
    const char* content_after; // null: no file afterwards
};

void PrintTo(const CreationCase& c, std::ostream* out) {
    *out << c.name;
}

// FileTest is not a parameterised fixture itself, so the parameter is added through
// WithParamInterface.
class FileCreation : public FileTest, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(FileCreation, FollowsTheCreationRule) {
    const CreationCase& c = GetParam();
    if (c.file_exists_before)
        write_host("\\Temp\\data.bin", "hello");
    Handle file(open(u"\\Temp\\data.bin", RW, 0, c.creation));
    // Saved at once, before the checks and the closing of the handle can change it.
    DWORD error = GetLastError();
    EXPECT_EQ(file.valid(), c.opens);
    EXPECT_EQ(error, c.last_error);
    file.reset();
    if (c.content_after)
        EXPECT_EQ(read_host("\\Temp\\data.bin"), c.content_after);
    else
        EXPECT_FALSE(host_exists("\\Temp\\data.bin"));
}

// With "hello" already there, CREATE_ALWAYS and OPEN_ALWAYS both open and report
// ERROR_ALREADY_EXISTS, but the first leaves "" and the second "hello". TRUNCATE_EXISTING empties
// the file as well, yet reports success, and fails when there is nothing to cut.
INSTANTIATE_TEST_SUITE_P(
    Table, FileCreation,
    ::testing::Values(
        CreationCase{"CreateNewMissing", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        CreationCase{"CreateNewExisting", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "hello"},
        CreationCase{"CreateAlwaysMissing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        CreationCase{"CreateAlwaysExisting", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        CreationCase{"OpenExistingMissing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND,
                     nullptr},
        CreationCase{"OpenExistingExisting", OPEN_EXISTING, true, true, ERROR_SUCCESS, "hello"},
        CreationCase{"OpenAlwaysMissing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        CreationCase{"OpenAlwaysExisting", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "hello"},
        CreationCase{"TruncateExistingMissing", TRUNCATE_EXISTING, false, false,
                     ERROR_FILE_NOT_FOUND, nullptr},
        CreationCase{"TruncateExistingExisting", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTest, MissingFoldersAndFoldersThemselvesCannotBeOpenedAsFiles) {
    // The reason must not depend on the disposition. Even CREATE_NEW on the folder reports access
    // denied rather than an existing file, and a missing parent is told apart from a missing file.
    for (DWORD creation :
         {CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS, TRUNCATE_EXISTING}) {
        SCOPED_TRACE(creation);
        Handle missing(open(u"\\Temp\\No Such Folder\\x.txt", RW, 0, creation));
        EXPECT_FALSE(missing.valid());
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
        Handle folder(open(u"\\Temp", RW, 0, creation));
        EXPECT_FALSE(folder.valid());
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    }
    // The creating dispositions must not have made the missing folder on the way.
    EXPECT_FALSE(host_exists("\\Temp\\No Such Folder"));
}

// ---- handles ----

using FileHandles = FileTest;

TEST_F(FileHandles, ReadWriteSeekSizeAndTruncateFollowTheHandlesPosition) {
    Handle file(open(u"\\Temp\\data.txt", RW, 0, CREATE_ALWAYS));
    ASSERT_TRUE(file.valid());
    ASSERT_TRUE(write_text(file.get(), "hello world"));
    // Starts at a value that is not the answer, so the check proves that the call stored 0.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file.get(), &high), 11u);
    EXPECT_EQ(high, 0u);

    EXPECT_EQ(SetFilePointer(file.get(), 6, nullptr, FILE_BEGIN), 6u);
    EXPECT_EQ(read_text(file.get(), 5), "world");
    EXPECT_EQ(read_text(file.get(), 5), ""); // at the end: success, nothing read
    // From the end at 11, five back is 6; one back from there is 5, the space between the words.
    // Writing "_" replaces it and moves the position to 6.
    EXPECT_EQ(SetFilePointer(file.get(), -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(file.get(), -1, nullptr, FILE_CURRENT), 5u);
    ASSERT_TRUE(write_text(file.get(), "_"));

    // A move before the start fails and leaves the position alone.
    EXPECT_EQ(SetFilePointer(file.get(), -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    // A move by 0 from the current position asks where the handle stands.
    EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_CURRENT), 6u);

    // Writing past the end fills the gap with zeros.
    EXPECT_EQ(SetFilePointer(file.get(), 15, nullptr, FILE_BEGIN), 15u);
    ASSERT_TRUE(write_text(file.get(), "!"));
    EXPECT_EQ(GetFileSize(file.get(), nullptr), 16u);
    // The length is given because the text holds zeros that would end a plain literal early: 11
    // characters, 4 zeros for positions 11 to 14, and "!" at 15 make 16.
    EXPECT_EQ(read_host("\\Temp\\data.txt"), std::string("hello_world\0\0\0\0!", 16));

    EXPECT_EQ(SetFilePointer(file.get(), 5, nullptr, FILE_BEGIN), 5u);
    // Cuts the file at the handle's position, here 5, which leaves "hello".
    EXPECT_TRUE(SetEndOfFile(file.get()));
    EXPECT_EQ(GetFileSize(file.get(), nullptr), 5u);
    EXPECT_TRUE(FlushFileBuffers(file.get()));
    file.reset();
    EXPECT_EQ(read_host("\\Temp\\data.txt"), "hello");
}

TEST_F(FileHandles, HighPartOfThePositionIsCombinedAndReported) {
    Handle file(open(u"\\Temp\\sparse.bin", RW, 0, CREATE_ALWAYS));
    ASSERT_TRUE(file.valid());
    // The high part counts units of 4 GiB, so the target is 4294967296 + 16.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(file.get(), 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    // -16 as a 64-bit distance: back to exactly 4 GiB.
    high = -1;
    // 4294967312 - 16 is 4294967296, whose low half is 0 and high half 1. The borrow from the low
    // half has to reach the high one.
    EXPECT_EQ(SetFilePointer(file.get(), LONG(-16), &high, FILE_CURRENT), 0u);
    // With a high part in use, a low half of 0xFFFFFFFF can be a true position, so the last error
    // is what tells success from failure.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(high, 1);
    // Without a high part the distance is signed 32 bits.
    EXPECT_EQ(SetFilePointer(file.get(), 0x7FFFFFFF, nullptr, FILE_BEGIN), 0x7FFFFFFFu);
    // Moving the position far out does not make the file longer; the size stays 0 until something
    // is written or the end is set.
    DWORD size_high = 9;
    EXPECT_EQ(GetFileSize(file.get(), &size_high), 0u);
    EXPECT_EQ(size_high, 0u);
}

TEST_F(FileHandles, AppendingOpensAtTheEndWithoutAnError) {
    write_host("\\Temp\\log.txt", "line 1\n");
    Handle file(open(u"\\Temp\\log.txt", W, SR, OPEN_ALWAYS));
    ASSERT_TRUE(file.valid());
    // OPEN_ALWAYS on an existing file leaves ERROR_ALREADY_EXISTS behind. Clearing it shows that
    // the seek itself reports no error.
    SetLastError(0);
    // The 7 is the length of the first line with its newline, so the write that follows joins on
    // without overwriting.
    EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_END), 7u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(write_text(file.get(), "line 2\n"));
    file.reset();
    EXPECT_EQ(read_host("\\Temp\\log.txt"), "line 1\nline 2\n");
}

TEST_F(FileHandles, EachHandleIsHeldToTheAccessItWasOpenedFor) {
    write_host("\\Temp\\data.txt", "content");
    // Each of the three shares reading and writing, so they can be open together and a later
    // failure comes from the handle's own access.
    Handle reader(open(u"\\Temp\\data.txt", R, SRW, OPEN_EXISTING));
    Handle writer(open(u"\\Temp\\data.txt", W, SRW, OPEN_EXISTING));
    Handle query(open(u"\\Temp\\data.txt", 0, SRW, OPEN_EXISTING));
    ASSERT_TRUE(reader.valid() && writer.valid() && query.valid());

    EXPECT_FALSE(write_text(reader.get(), "x"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(reader.get()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(read_text(writer.get()), "<failed>");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(read_text(query.get()), "<failed>");
    EXPECT_FALSE(write_text(query.get(), "x"));
    // Asking for the size needs neither read nor write access, so the query handle can do it.
    EXPECT_EQ(GetFileSize(query.get(), nullptr), 7u);
    // The reader still gets the full text from the start: the refused writes and the refused cut
    // changed neither the content nor its position.
    EXPECT_EQ(read_text(reader.get()), "content");
    EXPECT_EQ(read_host("\\Temp\\data.txt"), "content");
}

TEST_F(FileHandles, ClosedHandlesAndHandlesOfOtherKindsFailCleanly) {
    Handle file(open(u"\\Temp\\data.txt", RW, 0, CREATE_ALWAYS));
    ASSERT_TRUE(file.valid());
    WIN32_FIND_DATAW data;
    // The handle is valid but names a file, not a search, so the search calls must reject it by
    // kind.
    EXPECT_FALSE(FindNextFileW(file.get(), &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // The refused FindClose must not close the file on the way, which the write after it proves.
    EXPECT_FALSE(FindClose(file.get()));
    EXPECT_TRUE(write_text(file.get(), "still open"));

    // Kept apart because reset forgets the value. Nothing is opened between closing it and the
    // calls below, so the value has not been handed out again.
    HANDLE stale = file.get();
    file.reset();
    char byte;
    // Preset to 5 to show that a failed read still stores a count of 0.
    DWORD count = 5;
    EXPECT_FALSE(ReadFile(stale, &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(SetFilePointer(stale, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetFileSize(stale, nullptr), INVALID_FILE_SIZE);
    EXPECT_FALSE(CloseHandle(stale));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(FileHandles, HostDescriptorsAreClosedWhenAProgramIsStarted) {
    write_host("\\Temp\\data.txt", "x");
    Handle file(open(u"\\Temp\\data.txt", R, SR, OPEN_EXISTING));
    ASSERT_TRUE(file.valid());
    // The links in /proc/self/fd give resolved paths, so the expected path is resolved too;
    // otherwise a link in the temporary folder's own path would prevent a match.
    const fs::path target = fs::canonical(root.host_path("\\Temp\\data.txt"));
    int found = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // With the error_code form an unreadable entry gives an empty path and is skipped instead
        // of throwing.
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) != target)
            continue;
        ++found;
        int fd = std::stoi(entry.path().filename().string());
        // The close-on-exec flag makes the kernel drop the descriptor when the process starts
        // another program, so the started program does not inherit the open file.
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    }
    // Without this count the loop could pass by finding no descriptor to check. One open must also
    // hold exactly one descriptor on the file.
    EXPECT_EQ(found, 1);
}

TEST_F(FileHandles, TimesAreTheHostsInUtcSince1601) {
    write_host("\\Temp\\dated.txt", "x");
    // 2020-01-01 00:00:00.1234567 UTC.
    const struct timespec times[2] = {{1577836800, 123456700}, {1577836800, 123456700}};
    ASSERT_EQ(utimensat(AT_FDCWD, root.host_path("\\Temp\\dated.txt").c_str(), times, 0), 0);
    // File times count steps of 100 ns. From 1601 to 1970 there are 11644473600 s; with 1577836800
    // s that is 13222310400 s, or 132223104000000000 steps, and 123456700 ns add 1234567.
    const ULONGLONG expected = 132223104001234567ULL;

    Handle file(open(u"\\Temp\\dated.txt", R, SR, OPEN_EXISTING));
    ASSERT_TRUE(file.valid());
    FILETIME write{}, access{}, local{};
    ASSERT_TRUE(GetFileTime(file.get(), nullptr, &access, &write));
    EXPECT_EQ((ULONGLONG(write.dwHighDateTime) << 32) | write.dwLowDateTime, expected);
    EXPECT_EQ((ULONGLONG(access.dwHighDateTime) << 32) | access.dwLowDateTime, expected);
    // Local file time is expected to equal UTC, so the conversion must change nothing.
    ASSERT_TRUE(FileTimeToLocalFileTime(&write, &local));
    EXPECT_EQ(local.dwLowDateTime, write.dwLowDateTime);
    EXPECT_EQ(local.dwHighDateTime, write.dwHighDateTime);

    WIN32_FIND_DATAW data;
    // A search record must carry the same write time as the open file, down to the last step.
    Handle find(FindFirstFileW(u"\\Temp\\dated.txt", &data));
    ASSERT_TRUE(find.valid());
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, write.dwLowDateTime);
    EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, write.dwHighDateTime);
}

TEST_F(FileHandles, ReadOnlyFilesRefuseWritingReplacingAndDeleting) {
    write_host("\\Temp\\fixed.txt", "fixed");
    ASSERT_TRUE(SetFileAttributesW(u"\\Temp\\fixed.txt", FILE_ATTRIBUTE_READONLY));
    DWORD attributes = GetFileAttributesW(u"\\Temp\\fixed.txt");
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(attributes & FILE_ATTRIBUTE_DIRECTORY);

    // Opening for writing is tried with and without reading. The last pair asks for read access
    // only, but CREATE_ALWAYS would replace the content, so it must be refused as well.
    for (auto [access, creation] :
         {std::pair{W, DWORD(OPEN_EXISTING)}, std::pair{RW, DWORD(OPEN_ALWAYS)},
          std::pair{R, DWORD(CREATE_ALWAYS)}}) {
        Handle file(open(u"\\Temp\\fixed.txt", access, SRW, creation));
        EXPECT_FALSE(file.valid());
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    }
    EXPECT_FALSE(DeleteFileW(u"\\Temp\\fixed.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    {
        // The block closes the reader before the last open below, whose share of 0 would otherwise
        // clash with it.
        Handle reader(open(u"\\Temp\\fixed.txt", R, SR, OPEN_EXISTING));
        ASSERT_TRUE(reader.valid());
        EXPECT_EQ(read_text(reader.get()), "fixed");
    }

    // FILE_ATTRIBUTE_NORMAL takes the read-only mark away, after which the same file opens for
    // writing.
    ASSERT_TRUE(SetFileAttributesW(u"\\Temp\\fixed.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(GetFileAttributesW(u"\\Temp\\fixed.txt") & FILE_ATTRIBUTE_READONLY);
    Handle writer(open(u"\\Temp\\fixed.txt", W, 0, OPEN_EXISTING));
    EXPECT_TRUE(writer.valid());
}

// A link inside the root is opened as what it leads to: a read-only file stays read-only and a
// folder stays a folder, however the link itself is marked.
TEST_F(FileHandles, LinksAreJudgedByWhatTheyLeadTo) {
    write_host("\\Temp\\fixed.txt", "fixed");
    ASSERT_TRUE(SetFileAttributesW(u"\\Temp\\fixed.txt", FILE_ATTRIBUTE_READONLY));
    fs::create_directories(root.host_path("\\Temp\\Folder"));
    // The target is relative and so resolves within "\Temp", inside the root.
    fs::create_symlink("fixed.txt", root.host_path("\\Temp\\to-fixed.txt"));
    fs::create_directory_symlink("Folder", root.host_path("\\Temp\\to-folder"));
    // Both links lead to something that refuses writing, but the file still opens for reading
    // while the folder does not open even for that. A missed check on TRUNCATE_EXISTING would show
    // as lost content at the end.
    const struct {
        const char16_t* path;
        DWORD access;
        DWORD creation;
        bool opens;
    } cases[] = {
        {u"\\Temp\\to-fixed.txt", W, OPEN_EXISTING, false},
        {u"\\Temp\\to-fixed.txt", W, TRUNCATE_EXISTING, false},
        {u"\\Temp\\to-fixed.txt", RW, OPEN_ALWAYS, false},
        {u"\\Temp\\to-fixed.txt", R, OPEN_EXISTING, true},
        {u"\\Temp\\to-folder", R, OPEN_EXISTING, false},
        {u"\\Temp\\to-folder", W, OPEN_ALWAYS, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ascii(c.path) + " access " + std::to_string(c.access) + " creation " +
                     std::to_string(c.creation));
        Handle file(open(c.path, c.access, SRW, c.creation));
        EXPECT_EQ(file.valid(), c.opens);
        if (c.opens)
            EXPECT_EQ(read_text(file.get()), "fixed");
        else
            EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(read_host("\\Temp\\fixed.txt"), "fixed");
}

// ---- share modes ----

struct ShareCase {
    const char* name;
    // The first open must always succeed, since the file is then held by nobody else; the row's
    // outcome concerns the second.
    DWORD first_access;
    DWORD first_share;
    DWORD second_access;
    DWORD second_share;
    // True only when each side's share mode allows the other's access; a clash in one direction is
    // enough to refuse.
    bool second_opens;
};

// In OpenDenyingWritingMeetsWriter the first holder shares everything, but the newcomer shares
// only reading while the first is writing, so it is refused. A query-only open asks for nothing
// and gets past an exclusive holder, but with a share of 0 it still fails against an existing
// reader.
const ShareCase kShareCases[] = {
    {"ReadersSharingReadingMeet", R, SR, R, SR, true},
    {"WriterMeetsReaderDenyingWriting", R, SR, W, SRW, false},
    {"WriterMeetsReaderSharingWriting", R, SRW, W, SRW, true},
    {"OpenDenyingWritingMeetsWriter", W, SRW, R, SR, false},
    {"WritersSharingEverythingMeet", RW, SRW, RW, SRW, true},
    {"ReaderMeetsWriterDenyingReading", W, SW, R, SRW, false},
    {"WriterMeetsWriterDenyingReadingOnly", W, SW, W, SRW, true},
    {"OpenDenyingReadingMeetsReader", R, SRW, W, SW, false},
    {"ReaderMeetsExclusiveHolder", RW, 0, R, SRW, false},
    {"QueryOnlyOpenMeetsExclusiveHolder", RW, 0, 0, SRW, true},
    {"QueryOnlyOpenDenyingAllMeetsReader", R, SRW, 0, 0, false},
};

void PrintTo(const ShareCase& c, std::ostream* out) {
    *out << c.name;
}

// Names the cases for both suites built on kShareCases, so a row has the same name within one
// process and across two.
std::string share_case_name(const ::testing::TestParamInfo<ShareCase>& info) {
    return info.param.name;
}

class FileShareModes : public FileTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(FileShareModes, SecondOpenInTheSameProcessFollowsTheFirstHoldersShareMode) {
    const ShareCase& c = GetParam();
    write_host("\\Temp\\shared.dat", "data");
    Handle first(open(u"\\Temp\\shared.dat", c.first_access, c.first_share, OPEN_EXISTING));
    ASSERT_TRUE(first.valid());
    Handle second(open(u"\\Temp\\shared.dat", c.second_access, c.second_share, OPEN_EXISTING));
    EXPECT_EQ(second.valid(), c.second_opens);
    if (!c.second_opens) {
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    }
    // With both handles closed, the second request is made once more on its own. Its success shows
    // that an earlier refusal came from the first holder and that closing releases the
    // restrictions.
    first.reset();
    second.reset();
    Handle after(open(u"\\Temp\\shared.dat", c.second_access, c.second_share, OPEN_EXISTING));
    EXPECT_TRUE(after.valid());
}

INSTANTIATE_TEST_SUITE_P(Table, FileShareModes, ::testing::ValuesIn(kShareCases), share_case_name);

TEST_F(FileTest, OpenFilesCannotBeDeletedOrMovedUntilEveryHandleIsClosed) {
    write_host("\\Temp\\busy.txt", "busy");
    // Sharing reading and writing does not extend to deleting or moving, so this most generous of
    // the share modes used here still blocks both.
    Handle file(open(u"\\Temp\\busy.txt", R, SRW, OPEN_EXISTING));
    ASSERT_TRUE(file.valid());
    EXPECT_FALSE(DeleteFileW(u"\\Temp\\busy.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileW(u"\\Temp\\busy.txt", u"\\Temp\\moved.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(read_host("\\Temp\\busy.txt"), "busy");
    EXPECT_FALSE(host_exists("\\Temp\\moved.txt"));

    file.reset();
    EXPECT_TRUE(MoveFileW(u"\\Temp\\busy.txt", u"\\Temp\\moved.txt"));
    EXPECT_TRUE(DeleteFileW(u"\\Temp\\moved.txt"));
    EXPECT_FALSE(host_exists("\\Temp\\moved.txt"));
}

// Emptying the file has to wait until the share check has passed: the writers below share
// everything, but the reader shares only reading. Cutting before checking would lose "keep"
// although the open fails.
TEST_F(FileTest, ReplacingAFileHeldAgainstWritingKeepsItsContent) {
    write_host("\\Temp\\keep.txt", "keep");
    Handle reader(open(u"\\Temp\\keep.txt", R, SR, OPEN_EXISTING));
    ASSERT_TRUE(reader.valid());
    for (DWORD creation : {DWORD(CREATE_ALWAYS), DWORD(TRUNCATE_EXISTING)}) {
        Handle writer(open(u"\\Temp\\keep.txt", W, SRW, creation));
        EXPECT_FALSE(writer.valid());
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    }
    write_host("\\Temp\\other.txt", "other");
    // A copy that replaces its target writes to it, so the reader's refusal to share writing
    // applies here too.
    EXPECT_FALSE(CopyFileW(u"\\Temp\\other.txt", u"\\Temp\\keep.txt", FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(read_host("\\Temp\\keep.txt"), "keep");
    // A copy onto itself would cut its own source.
    EXPECT_FALSE(CopyFileW(u"\\Temp\\other.txt", u"\\TEMP\\OTHER.TXT", FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(read_host("\\Temp\\other.txt"), "other");
}

using FileShareModesThreads = FileTest;

TEST_F(FileShareModesThreads, ExactlyOneOfManyRacingExclusiveOpensWins) {
    write_host("\\Temp\\race.dat", "race");
    // Six threads meet in each of 100 rounds, as a race that lets in two winners may show up only
    // now and then.
    constexpr int kThreads = 6;
    constexpr int kRounds = 100;
    std::barrier sync(kThreads);
    std::atomic<int> winners[kRounds] = {};
    std::atomic<int> other_errors{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                // Lines the threads up so that their opens race. It also waits for the last
                // round's winner, whose handle is closed at the end of its loop pass, before that
                // thread arrives here.
                sync.arrive_and_wait();
                // Lives until the end of the loop pass and so past the second barrier; a shorter
                // life would let a late thread win as well.
                Handle file(open(u"\\Temp\\race.dat", RW, 0, OPEN_EXISTING));
                // The losers read their own error here, which works because the last error is kept
                // per thread.
                if (file.valid())
                    ++winners[round];
                else if (GetLastError() != ERROR_SHARING_VIOLATION)
                    ++other_errors;
                sync.arrive_and_wait(); // everyone has tried before the winner lets go
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins, when no thread can change the counts. A 0 would mean that the racing
    // opens shut each other out, a 2 that the exclusive share was broken.
    for (int round = 0; round < kRounds; ++round)
        EXPECT_EQ(winners[round].load(), 1) << "round " << round;
    EXPECT_EQ(other_errors.load(), 0);
}

// A child process that opens a file through the platform, says whether it could, and holds it
// until told to let go or killed.
class HolderProcess {
public:
    HolderProcess(const std::u16string& path, DWORD access, DWORD share) {
        // The child answers with one byte through from_child, then waits on to_child until the
        // parent closes its end. If a pipe cannot be made, pid_ stays -1 and started() is false.
        int to_child[2], from_child[2];
        if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // The child drops its copies of the parent's ends. If it kept the write end of
            // to_child, its own read below would never see the end of the pipe.
            close(to_child[1]);
            close(from_child[0]);
            // The file is opened after the fork, so it is the child that holds it and not a handle
            // inherited from the parent.
            HANDLE file =
                CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
            char status = file != INVALID_HANDLE_VALUE ? 'y' : 'n';
            if (write(from_child[1], &status, 1) != 1)
                _exit(2);
            char wait_for_end;
            // Blocks until the parent closes the write end. No byte is sent, so read returns 0 and
            // the child ends, still holding the file up to that moment.
            while (read(to_child[0], &wait_for_end, 1) > 0) {
            }
            // Ends the child without returning into the test, whose destructors would act on the
            // parent's device root, and without running exit handlers copied by the fork.
            _exit(0);
        }
        // With the parent's copy of the child's write end closed, a child that dies before
        // answering ends the read below instead of leaving it waiting.
        close(to_child[0]);
        close(from_child[1]);
        release_fd_ = to_child[1];
        char status = 0;
        // Waits until the child has tried its open, so when the constructor returns the file is
        // already held or refused.
        if (pid_ > 0 && read(from_child[0], &status, 1) == 1)
            opened_ = status == 'y';
        close(from_child[0]);
    }
    ~HolderProcess() { release(); }
    // A copy would signal and wait for the same child a second time.
    HolderProcess(const HolderProcess&) = delete;
    HolderProcess& operator=(const HolderProcess&) = delete;

    bool started() const { return pid_ > 0; }
    bool opened() const { return opened_; }
    // Lets the child end normally and waits for it.
    void release() { end(0); }
    // Ends the child at once, as a crash would.
    void kill() { end(SIGKILL); }

private:
    // Shared by the normal end and the crash. After the first call pid_ is -1, so the destructor
    // does nothing following an explicit kill().
    void end(int signal) {
        if (pid_ <= 0)
            return;
        // The signal goes out before the pipe is closed, as the child could otherwise end normally
        // first. The leading :: is needed because the member kill() hides the system call.
        if (signal)
            ::kill(pid_, signal);
        close(release_fd_);
        int status = 0;
        // Collects the child and returns only once it has ended, so the kernel has released its
        // descriptors and locks before the caller goes on.
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    // The parent's write end of the pipe to the child. Closing it is the signal; nothing is
    // written to it.
    int release_fd_ = -1;
    // Stays false unless the child answered 'y', so a failed start and a refused open look alike
    // here; started() tells them apart.
    bool opened_ = false;
};

// Runs the same table as FileShareModes, since the rules must not depend on which process holds
// the file.
class FileShareModesAcrossProcesses : public FileTest,
                                      public ::testing::WithParamInterface<ShareCase> {};

TEST_P(FileShareModesAcrossProcesses, HoldersInTwoProcessesFollowEachOthersShareModes) {
    const ShareCase& c = GetParam();
    write_host("\\Temp\\shared.dat", "data");
    {
        // The other process holds first.
        HolderProcess holder(u"\\Temp\\shared.dat", c.first_access, c.first_share);
        ASSERT_TRUE(holder.started());
        // Without a first holder the second open would prove nothing, so the test stops here.
        ASSERT_TRUE(holder.opened());
        // Declared after holder and so closed before the child is released. The block then ends
        // the child, leaving the file free for the reversed order below.
        Handle second(open(u"\\Temp\\shared.dat", c.second_access, c.second_share, OPEN_EXISTING));
        EXPECT_EQ(second.valid(), c.second_opens);
        if (!c.second_opens) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        }
    }
    {
        // This process holds first.
        Handle first(open(u"\\Temp\\shared.dat", c.first_access, c.first_share, OPEN_EXISTING));
        ASSERT_TRUE(first.valid());
        HolderProcess holder(u"\\Temp\\shared.dat", c.second_access, c.second_share);
        ASSERT_TRUE(holder.started());
        // Here the child is the newcomer and its answer is what is checked, so a refusal is an
        // expected result and not a failed set-up.
        EXPECT_EQ(holder.opened(), c.second_opens);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FileShareModesAcrossProcesses, ::testing::ValuesIn(kShareCases),
                         share_case_name);

TEST_F(FileTest, FileHeldByAnotherProcessCannotBeDeletedUntilThatProcessEnds) {
    write_host("\\Temp\\held.txt", "held");
    HolderProcess holder(u"\\Temp\\held.txt", R, SRW);
    ASSERT_TRUE(holder.opened());
    EXPECT_FALSE(DeleteFileW(u"\\Temp\\held.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    // The child shares writing, so this open passes even though deleting was refused just before.
    Handle writer(open(u"\\Temp\\held.txt", W, SRW, OPEN_EXISTING));
    EXPECT_TRUE(writer.valid());
    // A handle left open in this process would block the deletion below by itself and hide what
    // the child's end achieved.
    writer.reset();

    holder.kill(); // a process that dies leaves no locks behind
    EXPECT_TRUE(DeleteFileW(u"\\Temp\\held.txt"));
}

// ---- whole files and folders ----

using FileOperations = FileTest;

TEST_F(FileOperations, AttributesTellFilesFromFoldersAndMissingFilesFromMissingFolders) {
    write_host("\\Temp\\file.txt", "x");
    // Compared for equality rather than by a single bit, so a folder must carry no further
    // attribute. The root counts as a folder too.
    EXPECT_EQ(GetFileAttributesW(u"\\temp"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(u"\\"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(u"\\Temp\\FILE.TXT"), FILE_ATTRIBUTE_ARCHIVE);
    struct Missing {
        const char16_t* path;
        DWORD error;
    };
    // In the last row a file stands where a folder is needed, which is reported as a missing path
    // and not as a missing file.
    for (const Missing& m : {Missing{u"\\Temp\\none.txt", ERROR_FILE_NOT_FOUND},
                             Missing{u"\\Temp\\No Folder\\none.txt", ERROR_PATH_NOT_FOUND},
                             Missing{u"\\Temp\\file.txt\\inside.txt", ERROR_PATH_NOT_FOUND}}) {
        SCOPED_TRACE(ascii(m.path));
        EXPECT_EQ(GetFileAttributesW(m.path), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), m.error);
    }
}

TEST_F(FileOperations, AFileMadeHiddenStaysHiddenUntilItsAttributesChange) {
    // Calls CreateFileW directly, because the open helper passes FILE_ATTRIBUTE_NORMAL and could
    // not create a hidden file.
    Handle made(CreateFileW(u"\\Temp\\macro.zsc", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_HIDDEN, nullptr));
    ASSERT_TRUE(made.valid());
    made.reset();
    EXPECT_EQ(GetFileAttributesW(u"\\Temp\\macro.zsc"),
              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(u"\\Temp\\*.zsc", &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
    FindClose(find);
    // Setting attributes replaces the earlier ones instead of adding to them: read-only drops
    // hidden, and hidden below drops read-only. The archive mark is reported throughout.
    EXPECT_TRUE(SetFileAttributesW(u"\\Temp\\macro.zsc", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(u"\\Temp\\macro.zsc"),
              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(SetFileAttributesW(u"\\Temp\\macro.zsc", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesW(u"\\Temp\\macro.zsc"),
              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(FileOperations, FoldersAreCreatedOnceAndRemovedOnlyWhenEmpty) {
    EXPECT_TRUE(CreateDirectoryW(u"\\Temp\\Skins", nullptr));
    // The same name, the name in another case, and the root itself, which exists from the start.
    for (const char16_t* again : {u"\\Temp\\Skins", u"\\TEMP\\skins", u"\\"}) {
        EXPECT_FALSE(CreateDirectoryW(again, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    }
    EXPECT_FALSE(CreateDirectoryW(u"\\Temp\\Missing\\Skins", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // Only the last folder of a path is ever created, so a missing parent must not appear as a
    // side effect.
    EXPECT_FALSE(host_exists("\\Temp\\Missing"));

    write_host("\\Temp\\Skins\\default.skin", "skin");
    EXPECT_FALSE(RemoveDirectoryW(u"\\Temp\\Skins"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    // A file is turned away with an error of its own, so the caller can tell it from a folder that
    // is not empty or not there.
    EXPECT_FALSE(RemoveDirectoryW(u"\\Temp\\Skins\\default.skin"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    EXPECT_FALSE(RemoveDirectoryW(u"\\Temp\\Gone"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The root is refused whatever it holds, and must still exist afterwards.
    EXPECT_FALSE(RemoveDirectoryW(u"\\"));
    EXPECT_TRUE(fs::exists(root.path()));

    EXPECT_TRUE(DeleteFileW(u"\\Temp\\SKINS\\Default.Skin"));
    EXPECT_TRUE(RemoveDirectoryW(u"\\temp\\skins"));
    EXPECT_FALSE(host_exists("\\Temp\\Skins"));
}

TEST_F(FileOperations, MoveRenamesFilesAndFoldersButNeverReplaces) {
    write_host("\\Temp\\a.txt", "a");
    write_host("\\Temp\\b.txt", "b");
    write_host("\\Temp\\Folder\\inner.txt", "inner");

    // b.txt is the same name once case is ignored, so it blocks the move and keeps its content.
    EXPECT_FALSE(MoveFileW(u"\\Temp\\a.txt", u"\\Temp\\B.TXT"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(read_host("\\Temp\\b.txt"), "b");
    EXPECT_FALSE(MoveFileW(u"\\Temp\\a.txt", u"\\Temp\\Missing\\a.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(MoveFileW(u"\\Temp\\none.txt", u"\\Temp\\c.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    // The source is found in any case, while the new name in the other folder is stored exactly as
    // given.
    EXPECT_TRUE(MoveFileW(u"\\temp\\A.TXT", u"\\My Documents\\Moved.txt"));
    EXPECT_EQ(read_host("\\My Documents\\Moved.txt"), "a");
    EXPECT_FALSE(host_exists("\\Temp\\a.txt"));

    // A rename that changes only the case of the name.
    EXPECT_TRUE(MoveFileW(u"\\Temp\\b.txt", u"\\Temp\\B.Txt"));
    // The target name matched the source itself, so it must not count as an existing file the way
    // B.TXT did for a.txt.
    EXPECT_EQ(read_host("\\Temp\\B.Txt"), "b");
    EXPECT_FALSE(host_exists("\\Temp\\b.txt"));

    // A folder moves with its contents, even into another parent folder.
    EXPECT_TRUE(MoveFileW(u"\\Temp\\Folder", u"\\My Documents\\Renamed"));
    EXPECT_EQ(read_host("\\My Documents\\Renamed\\inner.txt"), "inner");
}

TEST_F(FileOperations, CopyKeepsContentTimeAndReadOnlyAndReplacesOnlyWhenAsked) {
    write_host("\\Temp\\source.txt", "source");
    const struct timespec times[2] = {{1577836800, 0}, {1577836800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, root.host_path("\\Temp\\source.txt").c_str(), times, 0), 0);
    // Set before the copies are made, so they can be checked for taking the mark over from the
    // source.
    ASSERT_TRUE(SetFileAttributesW(u"\\Temp\\source.txt", FILE_ATTRIBUTE_READONLY));
    write_host("\\Temp\\target.txt", "old target");

    // TRUE refuses an existing target with ERROR_FILE_EXISTS, whereas a move onto one reports
    // ERROR_ALREADY_EXISTS.
    EXPECT_FALSE(CopyFileW(u"\\Temp\\source.txt", u"\\Temp\\target.txt", TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(read_host("\\Temp\\target.txt"), "old target");
    EXPECT_TRUE(CopyFileW(u"\\Temp\\source.txt", u"\\Temp\\target.txt", FALSE));
    EXPECT_EQ(read_host("\\Temp\\target.txt"), "source");

    EXPECT_TRUE(CopyFileW(u"\\Temp\\SOURCE.TXT", u"\\My Documents\\Copy.txt", TRUE));
    EXPECT_EQ(read_host("\\My Documents\\Copy.txt"), "source");
    EXPECT_TRUE(GetFileAttributesW(u"\\My Documents\\Copy.txt") & FILE_ATTRIBUTE_READONLY);
    struct stat st;
    ASSERT_EQ(stat(root.host_path("\\My Documents\\Copy.txt").c_str(), &st), 0);
    // The copy carries the source's time from 2020 and not the moment of copying.
    EXPECT_EQ(st.st_mtim.tv_sec, 1577836800);

    EXPECT_FALSE(CopyFileW(u"\\Temp\\none.txt", u"\\Temp\\x.txt", FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The missing source is noticed before a target is made, so no empty file is left behind.
    EXPECT_FALSE(host_exists("\\Temp\\x.txt"));
}

TEST_F(FileOperations, FreeSpaceIsReportedForExistingFoldersOnly) {
    ULARGE_INTEGER free_to_caller{}, total{}, total_free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\My Documents", &free_to_caller, &total, &total_free));
    EXPECT_GT(total.QuadPart, 0u);
    // The host may keep part of the free space back from ordinary users, so the caller's share can
    // be smaller than the total that is free.
    EXPECT_LE(free_to_caller.QuadPart, total_free.QuadPart);
    EXPECT_LE(total_free.QuadPart, total.QuadPart);
    // Results that are not wanted may be passed as null.
    EXPECT_TRUE(GetDiskFreeSpaceExW(u"\\", &free_to_caller, nullptr, nullptr));
    EXPECT_FALSE(GetDiskFreeSpaceExW(u"\\No Such Card", &free_to_caller, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

// ---- searches ----

struct FindCase {
    const char* name;
    const char16_t* pattern;
    // In the order the search must give them, which is compared as well as the names.
    std::vector<std::string> found;
};

void PrintTo(const FindCase& c, std::ostream* out) {
    *out << c.name;
}

class FindFiles : public FileTest, public ::testing::WithParamInterface<FindCase> {
protected:
    void SetUp() override {
        // Each file holds its own name as content, so its size is the length of the name. A.TXT
        // and a.txt lie side by side on the host and are listed separately.
        for (const char* file : {"README", "b.txt", "a.txt", "A.TXT", "Clip.wav", "x.y.txt"})
            write_host(std::string("\\Temp\\List\\") + file, file);
        fs::create_directories(root.host_path("\\Temp\\List\\Sub"));
    }
    // Every name a search hands out, in order.
    static std::vector<std::string> search(const char16_t* pattern, DWORD& error) {
        std::vector<std::string> names;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(pattern, &data);
        if (find == INVALID_HANDLE_VALUE) {
            // The reason the search could not start; after a full listing error holds the reason
            // the last step ended, so a caller can tell the two apart.
            error = GetLastError();
            return names;
        }
        do
            names.push_back(ascii(data.cFileName));
        while (FindNextFileW(find, &data));
        // Taken before FindClose, which might change it.
        error = GetLastError();
        EXPECT_TRUE(FindClose(find));
        return names;
    }
};

TEST_P(FindFiles, ListsMatchingEntriesSortedByNameIgnoringCase) {
    const FindCase& c = GetParam();
    DWORD error = 0;
    EXPECT_EQ(search(c.pattern, error), c.found);
    // This error shows that the listing ran to its end; a search without a match fails at its
    // start with ERROR_FILE_NOT_FOUND instead.
    EXPECT_EQ(error, DWORD(ERROR_NO_MORE_FILES));
}

// Case is ignored in the order, so Clip.wav follows b.txt although "C" has the lower byte value,
// and A.TXT comes before its twin a.txt. "*.*" and "readme.*" both match README, which has no dot.
// "?" takes exactly one character, so "?.TXT" leaves out x.y.txt.
INSTANTIATE_TEST_SUITE_P(
    Table, FindFiles,
    ::testing::Values(
        FindCase{"Star",
                 u"\\Temp\\List\\*",
                 {"A.TXT", "a.txt", "b.txt", "Clip.wav", "README", "Sub", "x.y.txt"}},
        FindCase{"StarDotStarAlsoMatchesNamesWithoutDot",
                 u"\\Temp\\List\\*.*",
                 {"A.TXT", "a.txt", "b.txt", "Clip.wav", "README", "Sub", "x.y.txt"}},
        FindCase{"Extension", u"\\temp\\list\\*.txt", {"A.TXT", "a.txt", "b.txt", "x.y.txt"}},
        FindCase{"QuestionMarkIsOneCharacter", u"\\Temp\\List\\?.TXT", {"A.TXT", "a.txt", "b.txt"}},
        FindCase{"QuestionMarksInExtension",
                 u"\\Temp\\List\\*.t?t",
                 {"A.TXT", "a.txt", "b.txt", "x.y.txt"}},
        FindCase{"Prefix", u"/Temp/List/c*", {"Clip.wav"}},
        FindCase{"FolderByPrefix", u"\\Temp\\List\\s*", {"Sub"}},
        FindCase{"NameDotStar", u"\\Temp\\List\\readme.*", {"README"}},
        FindCase{"ExactName", u"\\Temp\\List\\b.txt", {"b.txt"}},
        FindCase{"ExactNameInOtherCaseGivesItsOwnName", u"\\TEMP\\LIST\\CLIP.WAV", {"Clip.wav"}},
        FindCase{"ExactFolder", u"\\Temp\\List\\Sub", {"Sub"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindFiles, SearchesWithoutMatchesOrFoldersFailWithTheirReasons) {
    fs::create_directories(root.host_path("\\Temp\\Empty"));
    struct Failing {
        const char16_t* pattern;
        DWORD error;
    };
    // An existing folder without a match, even an empty one, reports a missing file. A folder that
    // is missing, or a file used as one, reports a missing path, whether or not the pattern has a
    // wildcard.
    for (const Failing& f : {Failing{u"\\Temp\\List\\*.zip", ERROR_FILE_NOT_FOUND},
                             Failing{u"\\Temp\\List\\none.txt", ERROR_FILE_NOT_FOUND},
                             Failing{u"\\Temp\\Empty\\*", ERROR_FILE_NOT_FOUND},
                             Failing{u"\\Temp\\Nowhere\\*", ERROR_PATH_NOT_FOUND},
                             Failing{u"\\Temp\\Nowhere\\x.txt", ERROR_PATH_NOT_FOUND},
                             Failing{u"\\Temp\\List\\README\\*", ERROR_PATH_NOT_FOUND}}) {
        SCOPED_TRACE(ascii(f.pattern));
        WIN32_FIND_DATAW data;
        EXPECT_EQ(FindFirstFileW(f.pattern, &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), f.error);
    }
}

TEST_F(FindFiles, RecordsCarryAttributesAndSizes) {
    WIN32_FIND_DATAW data;
    Handle file(FindFirstFileW(u"\\Temp\\List\\Clip.wav", &data));
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    // SetUp wrote the name "Clip.wav" as the content, which is 8 bytes.
    EXPECT_EQ(data.nFileSizeLow, 8u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // The wildcard makes this a search by pattern, and the same record is filled again with the
    // folder's data.
    Handle folder(FindFirstFileW(u"\\Temp\\List\\Su?", &data));
    ASSERT_TRUE(folder.valid());
    EXPECT_EQ(ascii(data.cFileName), "Sub");
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FindFiles, RootListingShowsTheHandheldsFoldersButNotTheDevicesOwn) {
    DWORD error = 0;
    std::vector<std::string> names = search(u"\\*", error);
    // The list is exact, so an entry for the private .talkmesh folder would fail it.
    EXPECT_EQ(names,
              (std::vector<std::string>{"My Documents", "Program Files", "Temp", "Windows"}));
}

TEST_F(FindFiles, CloseHandleAndFindCloseBothEndASearch) {
    WIN32_FIND_DATAW data;
    HANDLE first = FindFirstFileW(u"\\Temp\\List\\*", &data);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // The general call has to end a search fully, leaving the handle unusable; the Handle holder
    // depends on this for the searches it keeps.
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_FALSE(FindNextFileW(first, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    HANDLE second = FindFirstFileW(u"\\Temp\\List\\*", &data);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(second));
    // Closing a search twice must fail rather than end something else.
    EXPECT_FALSE(FindClose(second));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// ---- storage cards ----

class StorageCards : public FileTest {
protected:
    // The settings lie in the private folder that handheld paths cannot name, so they are written
    // on the host side.
    void write_settings(const std::string& text) { write_host("\\.talkmesh\\settings", text); }
    // Collects the attributes of the cards found; 0 means that there were none. It also checks for
    // each card that it is marked as a temporary folder.
    static std::vector<std::string> cards(DWORD& attributes_seen) {
        std::vector<std::string> names;
        attributes_seen = 0;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFlashCard(&data);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do {
            names.push_back(ascii(data.cFileName));
            attributes_seen |= data.dwFileAttributes;
            EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
        } while (FindNextFlashCard(find, &data));
        // Tells a list that ran out from a search that broke off, and is read before FindClose can
        // replace it.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(find));
        return names;
    }
};

TEST_F(StorageCards, NoFolderIsACardUnlessTheSettingsNameIt) {
    // The folder's name alone does not make it a card: it is missing from the card search and
    // lacks the temporary attribute.
    fs::create_directories(root.host_path("\\Storage Card"));
    WIN32_FIND_DATAW data;
    EXPECT_EQ(FindFirstFlashCard(&data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_EQ(GetFileAttributesW(u"\\Storage Card"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(StorageCards, CardsNamedInTheSettingsAreListedWhenTheirFoldersExist) {
    // The line mixes spaces around names, a card without a folder, empty entries and a carriage
    // return, beside a comment and an unrelated key. What remains is "Storage Card" and "SD Card".
    write_settings("# the device\nscreen = 240x320\n"
                   "storage_cards = Storage Card, SD Card ,Missing Card,,\r\n");
    fs::create_directories(root.host_path("\\Storage Card"));
    fs::create_directories(root.host_path("\\sd card"));
    DWORD attributes = 0;
    // The second card appears as "sd card", the name its folder has, not as the settings spell it.
    // The order is that of the settings, as sorting without regard to case would put it first.
    EXPECT_EQ(cards(attributes), (std::vector<std::string>{"Storage Card", "sd card"}));

    // The card mark shows in ordinary attribute calls and searches too, not just in the card
    // search.
    EXPECT_EQ(GetFileAttributesW(u"\\SD Card"),
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
    WIN32_FIND_DATAW data;
    Handle find(FindFirstFileW(u"\\Storage*", &data));
    ASSERT_TRUE(find.valid());
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
    ULARGE_INTEGER free_space{};
    EXPECT_TRUE(GetDiskFreeSpaceExW(u"\\Storage Card", &free_space, nullptr, nullptr));
}

TEST_F(StorageCards, CardNamesThatAreNotTopLevelFoldersAreIgnored) {
    // Two entries name a folder below the top level, one the private folder, and one leads out of
    // the root. The second line's key merely begins like the real one, so its Temp must not become
    // a card.
    write_settings("storage_cards=Temp\\Sub, .talkmesh, ../outside, Temp/Sub\n"
                   "storage_cards_extra=Temp\n");
    // The nested folder really exists, so it is left out for its depth and not for being missing.
    fs::create_directories(root.host_path("\\Temp\\Sub"));
    DWORD attributes = 0;
    EXPECT_EQ(cards(attributes), std::vector<std::string>{});
}

} // namespace
