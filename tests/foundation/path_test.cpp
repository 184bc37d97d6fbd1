/*
 * Checks how device paths are expanded, split, joined and compared. Macros for fixed folders are
 * run from a table against a temporary device root, while the program's own macros are compared
 * with get_app_path() or tried in a child process that is given a module path through the
 * environment. The splitting and comparing functions work on plain strings and are checked with
 * small literals. A rule that runs through the tests is that a macro which cannot be resolved is
 * reported, and is not dropped to leave a path under the root.
 */
#include "foundation/file_info.h"
#include "foundation/path.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace os;

struct ExpandCase {
    const char16_t* in;
    const char16_t* out;
};

class PathExpansion : public testing::TestWithParam<ExpandCase> {};

TEST_P(PathExpansion, ExpandsOneLeadingMacroAndTurnsSlashes) {
    test_support::TempDeviceRoot root;
    EXPECT_EQ(expand_path(GetParam().in), std::u16string(GetParam().out));
}

// Macro names are case-sensitive and count only at the start: %APP_PATH% and a macro after "x/"
// stay as text, though their slashes are still turned. Doubled slashes are turned one by one and
// not merged.
INSTANTIATE_TEST_SUITE_P(
    Macros, PathExpansion,
    testing::Values(ExpandCase{u"%my_documents%/x", u"\\My Documents\\x"},
                    ExpandCase{u"%windows%/x", u"\\Windows\\x"},
                    ExpandCase{u"%startup%/Talkmesh auto.lnk",
                               u"\\Windows\\StartUp\\Talkmesh auto.lnk"},
                    ExpandCase{u"%favorites%", u"\\Windows\\Favorites"},
                    ExpandCase{u"%programs%/a", u"\\Windows\\Start Menu\\Programs\\a"},
                    ExpandCase{u"%start_menu%/a", u"\\Windows\\Start Menu\\a"},
                    ExpandCase{u"%program_files%/Zarni", u"\\Program Files\\Zarni"},
                    ExpandCase{u"%APP_PATH%/x", u"%APP_PATH%\\x"},
                    ExpandCase{u"x/%app_path%", u"x\\%app_path%"},
                    ExpandCase{u"a//b\\c", u"a\\\\b\\c"}, ExpandCase{u"", u""}));

TEST(PathModuleMacros, ProgramMacrosComeFromTheModulePath) {
    const std::u16string full = get_app_path();
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(expand_path(u"%app_full_name%"), full);
    // The cut leaves out the last backslash, because the slash that follows the macro supplies it.
    EXPECT_EQ(expand_path(u"%app_path%/skins/default.skin"),
              full.substr(0, full.rfind(u'\\')) + u"\\skins\\default.skin");
    EXPECT_EQ(expand_path(u"%app_name%"), full.substr(full.rfind(u'\\') + 1));
}

// The module path is read once per process, so the program's place is set in a process of its own.
TEST(PathModuleMacrosDeathTest, ProgramInTheRootFolderHasTheRootAsItsFolder) {
    // This style starts the test program anew for the child, so a module path that was already
    // read in this process is not carried over as it would be by a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::TempDeviceRoot root;
    // For "\x.exe" the folder part is empty, so "%app_path%/skins" must become "\skins" with a
    // single backslash. The child prints the path it got, which shows up in the report if the exit
    // code is wrong.
    EXPECT_EXIT(
        {
            setenv("TALKMESH_MODULE_PATH", "\\x.exe", 1);
            const std::u16string skin = expand_path(u"%app_path%/skins/default.skin");
            std::fprintf(stderr, "%s\n", std::string(skin.begin(), skin.end()).c_str());
            const bool root_folder = skin == u"\\skins\\default.skin" &&
                                     expand_path(u"%app_full_name%") == u"\\x.exe" &&
                                     expand_path(u"%app_name%") == u"x.exe";
            std::_Exit(root_folder ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PathStrings, SplitJoinAndCompare) {
    EXPECT_EQ(dir_part(u"a/b\\c.txt"), u"a/b\\");
    EXPECT_EQ(file_name_part(u"a/b\\c.txt"), u"c.txt");
    EXPECT_EQ(file_name_part(u"c.txt"), u"c.txt");
    // A dot in a folder name starts no extension, so the answer is -1. The next case takes the
    // last dot: in "a/b.c.d" it stands at index 5.
    EXPECT_EQ(extension_pos(u"a.b/c"), -1);
    EXPECT_EQ(extension_pos(u"a/b.c.d"), 5);
    EXPECT_EQ(strip_extension(u"a/b.wav"), u"a/b");
    EXPECT_EQ(base_name(u"\\x\\cmd.tag"), u"cmd");
    EXPECT_EQ(join_path(u"dir/", u"f"), u"dir\\f");
    EXPECT_EQ(join_path(u"dir", u"f"), u"dir\\f");
    EXPECT_EQ(join_path(u"", u"f"), u"f");
    // The trailing slash does not count as a component of its own: the parent of "\a\b\" is "\a\",
    // not "\a\b\".
    EXPECT_EQ(parent_dir(u"\\a\\b\\"), u"\\a\\");
    // One slash is removed, not the whole run.
    EXPECT_EQ(strip_trailing_slash(u"a//"), u"a/");
    // Slash direction, letter case and a trailing slash make no difference to the comparison.
    EXPECT_TRUE(paths_equal(u"%app_path%/Tags/", u"%app_path%\\tags"));
}

TEST(PathPrefix, ComparesWholeComponentsAfterExpansion) {
    EXPECT_TRUE(is_path_prefix(u"\\Storage Card", u"\\Storage Card\\x"));
    // A path counts as a prefix of itself, and case is ignored.
    EXPECT_TRUE(is_path_prefix(u"\\Storage Card", u"\\storage card"));
    EXPECT_TRUE(is_path_prefix(u"\\Storage Card\\", u"\\Storage Card\\x"));
    // The characters match, but "Storage Card2" is a different component.
    EXPECT_FALSE(is_path_prefix(u"\\Storage Card", u"\\Storage Card2\\x"));
    EXPECT_FALSE(is_path_prefix(u"\\Storage Card\\x", u"\\Storage Card"));
    EXPECT_TRUE(is_path_prefix(u"%my_documents%", u"\\My Documents\\Notes"));
}

TEST(PathExpansionFailure, NeverTurnsAnUnresolvedMacroIntoARootPath) {
    std::u16string out = u"unchanged";
    // Every special folder resolves on this device; an unknown folder id yields nothing.
    EXPECT_EQ(special_folder(0x7F), u"");
    EXPECT_TRUE(try_expand_path(u"%startup%/x", out));
    EXPECT_EQ(out, u"\\Windows\\StartUp\\x");

    // A module path that names no folder leaves "%app_path%" unresolved. The module path is read
    // once per process, so the check runs in a fresh one.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Set before the child starts, so the child inherits it and has it from its first read of the
    // module path.
    setenv("TALKMESH_MODULE_PATH", "Talkmesh.exe", 1);
    // The folder /x is created so that a macro wrongly dropped to nothing would find something
    // that exists. The inner block ends before _Exit, which runs no destructors, so that root is
    // cleaned up first. The pattern "^$" demands that no failure text was printed.
    EXPECT_EXIT(
        {
            std::string failures;
            {
                test_support::TempDeviceRoot root;
                std::filesystem::create_directories(root.host_path("/x"));
                std::u16string left = u"unchanged";
                if (try_expand_path(u"%app_path%/x", left) || left != u"unchanged")
                    failures += "try_expand_path resolved it; ";
                if (expand_path(u"%app_path%/x") != kUnresolvedPath)
                    failures += "expand_path gave a path; ";
                if (FileInfo(u"%app_path%/x").exists())
                    failures += "the root folder x was reached; ";
                if (expand_path(u"%app_name%") != u"Talkmesh.exe")
                    failures += "the program name was lost; ";
            }
            std::fputs(failures.c_str(), stderr);
            std::_Exit(failures.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
    // Keeps the variable from reaching tests that run later in this process.
    unsetenv("TALKMESH_MODULE_PATH");
}

} // namespace
