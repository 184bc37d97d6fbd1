/*
 * Checks the log stream that os::log_stream() hands out by reading back the bytes that reach the
 * log file in a temporary device root. A test sets the "Log" registry value, streams text,
 * flushes, and then compares the raw file, so the leading FF FE mark and the two-byte characters
 * are checked along with the words. LogFixture supplies the root, the file's path and the
 * switching off at the end. The later tests fill the log past its limit, write from four threads
 * while a fifth flips the switch, and end a forked child through the fatal report.
 */
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/text.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

const char16_t* const kLogKey = u"HKEY_CURRENT_USER\\Software\\Zarni";

class LogFixture {
public:
    // The body runs before the member root is destroyed, so both calls still find the device root.
    // Both are needed, because the 0 takes effect when the stream is next used.
    ~LogFixture() {
        os::reg_write_dword(kLogKey, u"Log", 0);
        os::log_stream(); // closes the file before the root goes
    }
    // The log is named after the program with its extension kept: a module x.exe logs to
    // /Temp/x.exe.txt.
    std::string log_file() const {
        return root.host_path("/Temp/" + liba::narrow(os::expand_path(u"%app_name%")) + ".txt");
    }
    std::string read_log() const {
        std::ifstream in(log_file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Puts a zero byte after each character, so "ab" becomes 61 00 62 00. This holds for ASCII
    // input only.
    static std::string utf16le(const std::string& ascii) {
        std::string out;
        for (char c : ascii)
            out += c, out += '\0';
        return out;
    }
    test_support::TempDeviceRoot root;
};

TEST(Log, IsSwitchedByTheRegistryValueAndReReadOnEveryUse) {
    LogFixture f;
    os::log_stream() << "not written\n";
    EXPECT_FALSE(std::ifstream(f.log_file()).good());

    ASSERT_TRUE(os::reg_write_dword(kLogKey, u"Log", 1));
    os::log_stream() << "Form::do_modal: " << 1 << "\n";
    // The file is read through a second stream, so buffered text must be flushed before the
    // comparison.
    os::log_stream().flush();
    EXPECT_EQ(f.read_log(), "\xff\xfe" + LogFixture::utf16le("Form::do_modal: 1\n"));

    // Off closes the file; on again starts a fresh one.
    os::reg_write_dword(kLogKey, u"Log", 0);
    // The switch is read on use, so this line has to stand between the two registry writes for the
    // off state to be noticed.
    os::log_stream() << "dropped\n";
    os::reg_write_dword(kLogKey, u"Log", 1);
    os::log_stream() << "again\n";
    os::log_stream().flush();
    EXPECT_EQ(f.read_log(), "\xff\xfe" + LogFixture::utf16le("again\n"));
}

TEST(Log, ValuesOfAnotherTypeCountAsOff) {
    LogFixture f;
    os::reg_write_string(kLogKey, u"Log", u"1");
    os::log_stream() << "x\n";
    EXPECT_FALSE(std::ifstream(f.log_file()).good());
}

TEST(Log, ALogLeftOnStaysWithinItsBoundAndTheOldLinesAreMovedAsideOnce) {
    LogFixture f;
    ASSERT_TRUE(os::reg_write_dword(kLogKey, u"Log", 1));
    // Cuts the four characters of ".txt" and adds ".1.txt", so x.exe.txt is moved aside as
    // x.exe.1.txt.
    const std::string aside = f.log_file().substr(0, f.log_file().size() - 4) + ".1.txt";
    // Three times the bound, in whole lines.
    const std::string line = "LISTENING: energy 1234 frames 567 of a take that goes on and on\n";
    // A character takes two bytes in the file. The added 1 makes up for the division rounding
    // down, so the total passes three times the limit.
    const std::size_t lines = 3 * os::kLogLimitBytes / (line.size() * 2) + 1;
    for (std::size_t i = 0; i < lines; ++i)
        os::log_stream() << line.c_str();
    os::log_stream() << "last\n";
    os::log_stream().flush();
    const std::string now = f.read_log();
    std::ifstream old_file(aside, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(old_file)),
                          std::istreambuf_iterator<char>());
    // The bound may be overrun by at most one line, since lines are not split between the files.
    EXPECT_LE(now.size(), os::kLogLimitBytes + line.size() * 2);
    EXPECT_LE(old.size(), os::kLogLimitBytes + line.size() * 2);
    EXPECT_GE(old.size(), os::kLogLimitBytes) << "the full log was moved aside";
    // Each file is a whole log of whole lines, the newest line last.
    const std::string last = LogFixture::utf16le("last\n");
    ASSERT_GE(now.size(), last.size());
    EXPECT_EQ(now.substr(0, 2), "\xff\xfe");
    EXPECT_EQ(now.substr(now.size() - last.size()), last);
    EXPECT_EQ(old.substr(0, 2), "\xff\xfe");
    // Without the two-byte mark the size must be a multiple of one encoded line; a remainder would
    // mean a line was cut.
    EXPECT_EQ((old.size() - 2) % (line.size() * 2), 0u);
}

TEST(LogThreads, LinesBuiltFromSeveralInsertionsStayWholeUnderSeveralThreadsAndSwitches) {
    LogFixture f;
    os::reg_write_dword(kLogKey, u"Log", 1);
    const std::u16string line = u"0123456789abcdefghijklmnopqrstuvwxyz\n";
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                os::log_stream() << line.substr(0, 10) << line.substr(10, 20) << line.substr(30);
        });
    // Switching while others write must not free a stream under them.
    std::thread switcher([&] {
        for (int i = 0; i < 20; ++i) {
            // Starts with 0 and alternates, so the stream is closed and reopened while the writers
            // are busy.
            os::reg_write_dword(kLogKey, u"Log", i % 2);
            os::log_stream();
        }
        os::reg_write_dword(kLogKey, u"Log", 1);
    });
    for (auto& w : writers)
        w.join();
    switcher.join();
    os::log_stream().flush();
    const std::string text = f.read_log();
    ASSERT_GE(text.size(), 2u);
    const std::string expected = LogFixture::utf16le(liba::narrow(line));
    // The number of lines is left open, because lines written while the log is off are dropped and
    // switching on starts a fresh file. Whatever remains must be whole 37-character lines.
    for (std::size_t pos = 2; pos < text.size(); pos += expected.size())
        ASSERT_EQ(text.substr(pos, expected.size()), expected) << "at byte " << pos;
}

TEST(LogDeathTest, FatalReportLogsItsLineAndEndsWithAFailureCode) {
    // Forked, so the child writes into this test's device root.
    testing::FLAGS_gtest_death_test_style = "fast";
    LogFixture f;
    os::reg_write_dword(kLogKey, u"Log", 1);
    // The statement runs in the child and the empty pattern accepts whatever it prints. The parent
    // then reads the file, so the line must have reached it before the child ended.
    EXPECT_EXIT(os::gluck(u"Singleton::Singleton()", u"Singleton is already instantiated"),
                testing::ExitedWithCode(os::kGluckExitCode), "");
    const std::string text = f.read_log();
    EXPECT_NE(text.find(LogFixture::utf16le(
                  "Gluck: Singleton is already instantiated @ Singleton::Singleton()\n")),
              std::string::npos);
}

} // namespace
