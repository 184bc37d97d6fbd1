/*
 * Checks how key=value text becomes a map, how StringTable loads and looks up such text from a
 * file, and how the stream readers treat marked and unmarked bytes. The line rules are tried on
 * strings in memory. The file tests write exact bytes under a temporary device root that belongs
 * to the fixture, then open them by handheld path, so each test sees just the files it wrote.
 */
#include "foundation/file.h"
#include "foundation/string_table.h"
#include "foundation/text_file.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using liba::StringMap;
using liba::StringTable;

struct TableCase {
    // Printed when a row fails, since the loop gives no other hint which row it was.
    const char* what;
    std::u16string text;
    StringMap expected;
};

// A key ends at its first blank or '='. A '=' that ends the key is dropped, so "key=value" gives
// "value"; after a blank, further blanks are skipped and a sign found there is already part of the
// value, so "key = value" gives "= value".
TEST(StringTableLines, ParseAsTheLineRulesSay) {
    const TableCase cases[] = {
        {"plain", u"key=value", {{u"key", u"value"}}},
        {"blanks around the sign keep it", u"key = value", {{u"key", u"= value"}}},
        {"tab then sign", u"key\t=\tv", {{u"key", u"=\tv"}}},
        {"blank only", u"key value", {{u"key", u"value"}}},
        {"empty value", u"key=", {{u"key", u""}}},
        {"key alone", u"key", {{u"key", u""}}},
        {"key then blanks then line end", u"key  \nnext=1", {{u"key", u""}, {u"next", u"1"}}},
        {"second sign is value", u"k==v", {{u"k", u"=v"}}},
        {"trailing blanks kept", u"key=value \t", {{u"key", u"value \t"}}},
        {"indentation and empty lines vanish",
         u"\n\n   a=1\n\t\tb=2\n",
         {{u"a", u"1"}, {u"b", u"2"}}},
        {"CR LF, LF and CR end lines",
         u"a=1\r\nb=2\rc=3\nd=4",
         {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}, {u"d", u"4"}}},
        {"empty key ignored", u"=orphan\nk=v", {{u"k", u"v"}}},
        {"no comment syntax", u"#note=x", {{u"#note", u"x"}}},
        {"last occurrence wins", u"k=1\nk=2", {{u"k", u"2"}}},
        {"keys are case-sensitive", u"K=1\nk=2", {{u"K", u"1"}, {u"k", u"2"}}},
        {"nothing unquoted", u"k=\"a\\n\"", {{u"k", u"\"a\\n\""}}},
        {"only white space", u" \r\n\t ", {}},
        {"empty text", u"", {}},
    };
    for (const TableCase& c : cases) {
        // A fresh map for each row, compared whole: a stray extra entry fails the row just as a
        // missing one does.
        StringMap table;
        liba::parse_string_table(c.text, table);
        EXPECT_EQ(table, c.expected) << c.what;
    }
}

class StringTableFiles : public ::testing::Test {
protected:
    void write(const std::string& handheld, const std::string& bytes) {
        const std::filesystem::path host = root_.host_path(handheld);
        std::filesystem::create_directories(host.parent_path());
        // Binary mode keeps CR LF and UTF-16 bytes as given. The temporary stream closes at the
        // end of the statement, so the file is complete before a test opens it.
        std::ofstream(host, std::ios::binary) << bytes;
    }

    // Writes the mark FF FE and then each code unit low byte first: u"k" becomes 6B 00.
    static std::string utf16_with_mark(const std::u16string& text) {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : text) {
            bytes += char(c & 0xFF);
            bytes += char(c >> 8);
        }
        return bytes;
    }

    test_support::TempDeviceRoot root_;
};

TEST_F(StringTableFiles, UnicodeAndEightBitFilesGiveTheSameTable) {
    write("\\Temp\\wide.lng", utf16_with_mark(u"Warning=Achtung\r\nOk = fine\r\n"));
    write("\\Temp\\narrow.lng", "Warning=Achtung\r\nOk = fine\r\n");
    StringTable wide(u"/Temp/wide.lng");
    StringTable narrow(u"/Temp/narrow.lng");
    EXPECT_EQ(wide.table(), narrow.table());
    EXPECT_EQ(wide.get(u"Ok"), u"= fine");
}

TEST_F(StringTableFiles, EightBitBytesBecomeTheSameCodeUnits) {
    // Byte E9 becomes U+00E9 in key and value alike; read as UTF-8 it would be a broken sequence.
    write("\\Temp\\latin.lng", "caf\xE9=\xE9t\xE9");
    StringTable table(u"/Temp/latin.lng");
    EXPECT_EQ(table.get(u"caf\u00E9"), u"\u00E9t\u00E9");
}

TEST_F(StringTableFiles, MarkedUnicodeFileSurvivesAStrayLastByte) {
    // The extra 0A is half a code unit. It must neither lengthen "Ja" nor add an entry, hence the
    // check of the size.
    write("\\Temp\\odd.lng", utf16_with_mark(u"Help_link=help.htm\r\nYes=Ja") + "\x0A");
    StringTable table(u"/Temp/odd.lng");
    EXPECT_EQ(table.get(u"Help_link"), u"help.htm");
    EXPECT_EQ(table.get(u"Yes"), u"Ja");
    EXPECT_EQ(table.table().size(), 2u);
}

TEST_F(StringTableFiles, BigEndianAndUtf8MarksReadAsEightBitText) {
    // Neither mark is recognised here, so its bytes stay in the text and become the start of the
    // first key.
    write("\\Temp\\be.lng", "\xFE\xFFk=v");
    write("\\Temp\\utf8.lng", "\xEF\xBB\xBFk=v");
    EXPECT_EQ(StringTable(u"/Temp/be.lng").get(u"\u00FE\u00FFk"), u"v");
    EXPECT_EQ(StringTable(u"/Temp/utf8.lng").get(u"\u00EF\u00BB\u00BFk"), u"v");
}

TEST_F(StringTableFiles, FailedLoadKeepsTheOldTableAndPath) {
    write("\\Temp\\first.lng", "a=1");
    StringTable table;
    EXPECT_EQ(table.path(), u"");
    ASSERT_TRUE(table.load(u"/Temp/first.lng"));
    EXPECT_FALSE(table.load(u"/Temp/missing.lng"));
    EXPECT_EQ(table.path(), u"/Temp/first.lng");
    EXPECT_EQ(table.get(u"a"), u"1");

    // Unlike load(), the constructor keeps the path it was given even though nothing could be
    // read.
    StringTable missing(u"/Temp/missing.lng");
    EXPECT_TRUE(missing.table().empty());
    EXPECT_EQ(missing.path(), u"/Temp/missing.lng");
}

TEST_F(StringTableFiles, LookupsOfAbsentKeysReturnUsableCopies) {
    write("\\Temp\\t.lng", "present=yes\nempty=");
    StringTable table(u"/Temp/t.lng");
    // Fallbacks built on the fly: the results must outlive them.
    const std::u16string& key = table.get(std::u16string(u"absent") + u"_key");
    const std::u16string& fallback = table.get_or(u"absent", std::u16string(u"the") + u" default");
    EXPECT_EQ(key, u"absent_key");
    EXPECT_EQ(fallback, u"the default");
    EXPECT_EQ(table.get_or(u"present", u"no"), u"yes");
    EXPECT_EQ(table.get(u"empty"), u"");

    // A miss leaves the output alone, while a key with an empty value is a hit and overwrites it;
    // that is how a caller tells the two apart.
    std::u16string out = u"unchanged";
    EXPECT_FALSE(table.find(u"absent", out));
    EXPECT_EQ(out, u"unchanged");
    EXPECT_TRUE(table.find(u"empty", out));
    EXPECT_EQ(out, u"");
}

TEST_F(StringTableFiles, TextReadStartsAtThePositionAndStopsAtTheMaximum) {
    // Ten bytes: "ab", the mark at offset 2, then two bytes for each of x, y and z.
    write("\\Temp\\t.txt", std::string("ab") + utf16_with_mark(u"xyz"));
    os::File file(u"/Temp/t.txt", os::File::READ);
    ASSERT_TRUE(file.is_open());
    ASSERT_TRUE(file.seek(2));
    std::string narrow;
    std::u16string wide;
    // The maximum counts bytes and includes the mark: 2 for the mark and 4 for "xy" make 6, so z
    // is left unread.
    EXPECT_TRUE(liba::read_text_stream(file, narrow, wide, 6));
    EXPECT_EQ(wide, u"xy");
    EXPECT_EQ(narrow, "");

    ASSERT_TRUE(file.seek(0));
    // From offset 0 the text does not begin with the mark, so the three bytes are read as
    // eight-bit characters, FF among them.
    EXPECT_EQ(liba::read_text(file, 3), u"ab\u00FF");
    ASSERT_TRUE(file.seek(2));
    EXPECT_EQ(liba::read_text_narrow(file, liba::kWholeText), "xyz");
}

} // namespace
