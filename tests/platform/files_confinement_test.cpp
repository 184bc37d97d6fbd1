// Handheld paths stay inside the device root, and names the handheld refuses are refused.
#include "platform/file.h"
#include "platform/library.h"
#include "platform/shell.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Narrows each UTF-16 unit to one char, which keeps ASCII text intact and nothing beyond it. The
// paths and names used here are ASCII, so the results can be compared with std::string lists.
std::string ascii(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// A file that cannot be opened gives an empty string, just as an empty file does, so a useful
// comparison needs non-empty expected text.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Goes straight to the host, past the calls under test. The temporary stream is closed at the end
// of its statement, so the content is in place for the next call.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

HANDLE open(const std::u16string& path, DWORD access, DWORD creation) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, creation,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// True when the open succeeded; the handle is closed again.
bool opens(const std::u16string& path, DWORD access, DWORD creation) {
    HANDLE file = open(path, access, creation);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// A search that cannot start gives an empty list, so an empty result covers refusal as well as no
// match. Names stay in the order the search gives, and comparisons with a list therefore check
// that order too.
std::vector<std::string> listing(const std::u16string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already filled data with the first match, so the name is stored before
    // the next one is asked for.
    do
        names.push_back(ascii(data.cFileName));
    while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// A device root whose "\Temp" holds links leading out of it, to a folder beside the root that
// holds a file and a folder of its own.
class LinksOutOfTheRoot : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the string must be writable, and
        // outside can be set only after the call.
        std::string pattern = (fs::temp_directory_path() / "talkmesh-outside-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        outside = pattern;
        write_file(outside / "secret.txt", "secret");
        fs::create_directories(outside / "Folder");
        write_file(fs::path(root.host_path("\\Temp\\ok.txt")), "ok");
        write_file(fs::path(root.host_path("\\My Documents\\note.txt")), "note");

        const fs::path temp = root.host_path("\\Temp");
        fs::create_directory_symlink(outside, temp / "Out");
        // A relative link resolves from the folder that holds it: from "\Temp", ".." is the root
        // and "../.." the root's parent. It reaches the outside folder only while both lie side by
        // side in that parent.
        fs::create_directory_symlink(fs::path("../..") / outside.filename(), temp / "Up");
        fs::create_symlink(outside / "secret.txt", temp / "secret.txt");
        // The target does not exist yet. A creating open that followed this link would make
        // new.txt outside, and the exact name list in expect_outside_untouched would show it.
        fs::create_symlink(outside / "new.txt", temp / "dangling.txt");
        // A link that stays inside the root leads where it says.
        fs::create_directory_symlink("../My Documents", temp / "Docs");
    }
    void TearDown() override {
        // The error_code form keeps a failed clean-up from throwing out of TearDown.
        std::error_code error;
        fs::remove_all(outside, error);
    }

    // The outside folder is as the set-up left it.
    void expect_outside_untouched() {
        EXPECT_EQ(read_file(outside / "secret.txt"), "secret");
        struct stat st;
        // A failed ASSERT here leaves this helper but not the test that called it.
        ASSERT_EQ(stat((outside / "secret.txt").c_str(), &st), 0);
        // The tests also ask for the read-only attribute through the links. The owner's write
        // permission must still be there afterwards.
        EXPECT_TRUE(st.st_mode & S_IWUSR);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(outside))
            names.push_back(entry.path().filename().string());
        // directory_iterator promises no order, so the names are sorted before they are compared
        // with the exact list.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Folder", "secret.txt"}));
    }

    test_support::TempDeviceRoot root;
    fs::path outside;
};

TEST_F(LinksOutOfTheRoot, NoFileCallReachesWhatTheyPointTo) {
    // An absolute link, a relative one, and the absolute one again in another case, since a lookup
    // that ignores case must not get round the check.
    for (const std::u16string folder : {u"\\Temp\\Out", u"\\Temp\\Up", u"\\temp\\OUT"}) {
        SCOPED_TRACE(ascii(folder));
        const std::u16string secret = folder + u"\\secret.txt";
        EXPECT_FALSE(opens(secret, GENERIC_READ, OPEN_EXISTING));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        EXPECT_FALSE(opens(secret, GENERIC_WRITE, CREATE_ALWAYS));
        EXPECT_FALSE(opens(folder + u"\\new.txt", GENERIC_WRITE, CREATE_NEW));
        EXPECT_FALSE(DeleteFileW(secret.c_str()));
        // Moves and copies are tried with the link on either side: as source they would bring the
        // secret in, as target they would write outside. The copies aim at both an existing and a
        // new outside name.
        EXPECT_FALSE(MoveFileW(secret.c_str(), u"\\Temp\\moved.txt"));
        EXPECT_FALSE(MoveFileW(u"\\Temp\\ok.txt", (folder + u"\\ok.txt").c_str()));
        EXPECT_FALSE(CopyFileW(secret.c_str(), u"\\Temp\\copy.txt", FALSE));
        EXPECT_FALSE(CopyFileW(u"\\Temp\\ok.txt", secret.c_str(), FALSE));
        EXPECT_FALSE(CopyFileW(u"\\Temp\\ok.txt", (folder + u"\\copy.txt").c_str(), FALSE));
        EXPECT_EQ(GetFileAttributesW(secret.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(SetFileAttributesW(secret.c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_FALSE(CreateDirectoryW((folder + u"\\Made").c_str(), nullptr));
        EXPECT_FALSE(RemoveDirectoryW((folder + u"\\Folder").c_str()));
        // A wildcard inside the linked folder and an exact name behind it are both tried, as
        // either could give away what is there.
        EXPECT_TRUE(listing(folder + u"\\*").empty());
        EXPECT_TRUE(listing(secret).empty());
        ULARGE_INTEGER free_space{};
        EXPECT_FALSE(GetDiskFreeSpaceExW(folder.c_str(), &free_space, nullptr, nullptr));
    }
    expect_outside_untouched();
    // A refused move must leave its source where it was, with its content.
    EXPECT_EQ(read_file(root.host_path("\\Temp\\ok.txt")), "ok");
    EXPECT_FALSE(fs::exists(root.host_path("\\Temp\\moved.txt")));
    EXPECT_FALSE(fs::exists(root.host_path("\\Temp\\copy.txt")));
}

TEST_F(LinksOutOfTheRoot, LinkedFilesAreNeitherReadNorReplaced) {
    // The first link leads to an existing file, the second to a missing one, so both replacing and
    // creating through a link are covered.
    for (const std::u16string link : {u"\\Temp\\secret.txt", u"\\Temp\\dangling.txt"}) {
        SCOPED_TRACE(ascii(link));
        EXPECT_FALSE(opens(link, GENERIC_READ, OPEN_EXISTING));
        // If a link were followed, CREATE_ALWAYS and TRUNCATE_EXISTING would empty secret.txt,
        // while CREATE_ALWAYS and OPEN_ALWAYS would create new.txt.
        for (DWORD creation : {CREATE_ALWAYS, OPEN_ALWAYS, TRUNCATE_EXISTING})
            EXPECT_FALSE(opens(link, GENERIC_WRITE, creation));
        EXPECT_FALSE(CopyFileW(link.c_str(), u"\\Temp\\copy.txt", FALSE));
        EXPECT_FALSE(CopyFileW(u"\\Temp\\ok.txt", link.c_str(), FALSE));
        EXPECT_EQ(GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(SetFileAttributesW(link.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    expect_outside_untouched();
    // Nothing behind them is listed either.
    EXPECT_EQ(listing(u"\\Temp\\*"), (std::vector<std::string>{"Docs", "ok.txt"}));
}

TEST_F(LinksOutOfTheRoot, ProgramsAndLibrariesBehindThemAreNeitherStartedNorLoaded) {
    // A real library and a real program are used, so a refusal comes from where they lie and not
    // from unusable content.
    fs::copy_file(TALKMESH_SAMPLE_LIBRARY, outside / "sample.dll");
    fs::copy_file("/bin/true", outside / "tool.exe");
    fs::create_symlink(outside / "tool.exe", root.host_path("\\Temp\\tool.exe"));
    for (const char16_t* library : {u"\\Temp\\Out\\sample.dll", u"\\Temp\\Up\\sample.dll"}) {
        SCOPED_TRACE(ascii(library));
        HMODULE module = LoadLibraryW(library);
        EXPECT_EQ(module, nullptr);
        // A library loaded against expectation is released again, so it does not stay in the
        // process for later tests.
        if (module)
            FreeLibrary(module);
    }
    // The first path passes through a linked folder, the second is itself a link to the program.
    for (const char16_t* program : {u"\\Temp\\Out\\tool.exe", u"\\Temp\\tool.exe"}) {
        SCOPED_TRACE(ascii(program));
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        info.lpFile = program;
        EXPECT_FALSE(ShellExecuteEx(&info));
    }
}

TEST_F(LinksOutOfTheRoot, LinksThatStayInsideTheRootAreFollowed) {
    HANDLE file = open(u"\\Temp\\Docs\\note.txt", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char text[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, text, sizeof text, &read, nullptr));
    // The string is built from the count read, as ReadFile adds no terminator.
    EXPECT_EQ(std::string(text, read), "note");
    CloseHandle(file);
    // The last argument refuses an existing target. The copy goes through the link in another case
    // and must land in "\My Documents", where the listing below then finds it beside note.txt.
    EXPECT_TRUE(CopyFileW(u"\\Temp\\ok.txt", u"\\Temp\\docs\\copy.txt", TRUE));
    EXPECT_EQ(read_file(root.host_path("\\My Documents\\copy.txt")), "ok");
    EXPECT_EQ(listing(u"\\Temp\\Docs\\*"), (std::vector<std::string>{"copy.txt", "note.txt"}));
}

// ---- names and lengths ----

struct RefusedName {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    std::u16string path;
    // The last error expected from each of the calls in the test, whichever one meets the path.
    DWORD error;
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages instead of
// raw bytes.
void PrintTo(const RefusedName& c, std::ostream* out) {
    *out << c.name;
}

// A file in folders of ten characters below "\Temp", its path exactly `length` characters long.
std::u16string path_of_length(std::size_t length) {
    // Each folder adds 11 characters, and the loop leaves at least 2 for the last separator and
    // one "f". For 260 it stops at 5 + 23 * 11 = 258, then adds "\" and one "f". The length must
    // be at least 7, since a smaller one leaves no file name or makes the subtraction wrap.
    std::u16string path = u"\\Temp";
    while (path.size() + 11 + 2 <= length)
        path += u"\\folder_xyz";
    path += u"\\";
    path.append(length - path.size(), u'f');
    return path;
}

class RefusedNames : public ::testing::TestWithParam<RefusedName> {
protected:
    test_support::TempDeviceRoot root;
};

TEST_P(RefusedNames, EveryFileCallRefusesThemAsTheHandheldDoes) {
    const RefusedName& c = GetParam();
    // Copy and move get a source that exists, so the error they report can only concern the
    // refused target.
    write_file(root.host_path("\\Temp\\ok.txt"), "ok");
    const std::u16string& path = c.path;
    EXPECT_FALSE(opens(path, GENERIC_WRITE, CREATE_ALWAYS));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_FALSE(CreateDirectoryW(path.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), c.error);
    WIN32_FIND_DATAW data;
    EXPECT_EQ(FindFirstFileW(path.c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_FALSE(CopyFileW(u"\\Temp\\ok.txt", path.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_FALSE(MoveFileW(u"\\Temp\\ok.txt", path.c_str()));
    EXPECT_EQ(GetLastError(), c.error);
    // Nothing was made under any name.
    std::size_t entries = 0;
    // Regular files are counted, and ok.txt alone makes 1.
    for (const auto& entry : fs::recursive_directory_iterator(root.host_path("\\Temp")))
        entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1u);
}

// DotsFolderOnTheWay puts the bad name in the middle of the path, so folders are checked as well
// as the last name. The 260-character row is one longer than the longest path accepted in the next
// test.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedNames,
    ::testing::Values(RefusedName{"OnlyDots", u"\\Temp\\...", ERROR_INVALID_NAME},
                      RefusedName{"DotsAndSpaces", u"\\Temp\\. .", ERROR_INVALID_NAME},
                      RefusedName{"OnlySpaces", u"\\Temp\\   ", ERROR_INVALID_NAME},
                      RefusedName{"TrailingDot", u"\\Temp\\name.", ERROR_INVALID_NAME},
                      RefusedName{"TrailingSpace", u"\\Temp\\name.txt ", ERROR_INVALID_NAME},
                      RefusedName{"DotsFolderOnTheWay", u"\\Temp\\...\\x.txt", ERROR_INVALID_NAME},
                      RefusedName{"PathOfMaxPathCharacters", path_of_length(MAX_PATH),
                                  ERROR_FILENAME_EXCED_RANGE},
                      RefusedName{"LongerPath", path_of_length(400), ERROR_FILENAME_EXCED_RANGE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NamesTheHandheldTakes, LongestPathAndNamesWithInnerDotsAndSpacesWork) {
    test_support::TempDeviceRoot root;
    // One character below the refused length, so the two tests pin the limit from both sides.
    const std::u16string longest = path_of_length(MAX_PATH - 1);
    ASSERT_EQ(longest.size(), std::size_t(MAX_PATH - 1));
    // The long chain of folders is made on the host first, as opening a file does not create its
    // folders.
    const std::u16string folder = longest.substr(0, longest.rfind(u'\\'));
    fs::create_directories(root.host_path(ascii(folder)));
    // These names start with or contain dots and spaces but end in neither, which is what
    // separates them from the refused ones.
    for (const std::u16string& path :
         {longest, std::u16string(u"\\Temp\\.hidden"), std::u16string(u"\\Temp\\a . b.txt"),
          std::u16string(u"\\Temp\\ leading space")}) {
        SCOPED_TRACE(ascii(path));
        EXPECT_TRUE(opens(path, GENERIC_WRITE, CREATE_NEW));
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(DeleteFileW(path.c_str()));
    }
}

} // namespace
