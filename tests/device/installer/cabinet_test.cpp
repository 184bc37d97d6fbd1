/*
 * Tests the package format from both ends: cabinets are written in memory and read back, then
 * altered at known byte offsets to see that the reader refuses them and hands out no files. The
 * manifest tests treat the text that describes a package in the same way. The alterations rely on
 * the layout of a cabinet with one folder: a 36-byte header, one 8-byte folder entry, then the
 * file entries from byte 44.
 */
#include "device/programs/installer/cabinet.h"
#include "device/programs/installer/setup_manifest.h"

#include <gtest/gtest.h>

namespace {

using installer::CabinetFile;

// Covers an empty file, a path with a non-ASCII UTF-8 name, and 70000 bytes, which is more than
// two 32768-byte data blocks and so has to be split and joined.
std::vector<CabinetFile> sample_files() {
    std::string large(70000, '\0');
    // The i / 300 term stops the pattern from repeating every 256 bytes. As unsigned bytes,
    // position 0 holds 0, 32768 holds 109 and 65536 holds 218, so blocks joined in the wrong order
    // would show.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 + i / 300);
    return {{"setup.manifest", "Application=A\n"},
            {"empty.txt", ""},
            {"skins\\Today Default\\\xC3\xA9t\xC3\xA9.bmp", "BM"},
            {"big.bin", large}};
}

TEST(Cabinet, WhatIsWrittenReadsBackWholeAcrossBlocks) {
    const auto files = sample_files();
    std::vector<CabinetFile> back;
    std::string error;
    ASSERT_TRUE(installer::read_cabinet(installer::write_cabinet(files), back, error)) << error;
    ASSERT_EQ(back.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(back[i].name, files[i].name);
        EXPECT_EQ(back[i].data, files[i].data) << files[i].name;
    }
}

TEST(Cabinet, DamageIsRefusedWithAReason) {
    const std::string good = installer::write_cabinet(sample_files());
    const std::size_t files_at = 44;
    struct Case {
        const char* what;
        std::string bytes;
    };
    auto changed = [&](std::size_t at, char value) {
        std::string b = good;
        b[at] = value;
        return b;
    };
    // Numbers are stored lowest byte first, so 0x7F in the last byte of a four-byte field (at 19
    // and files_at + 3) makes it at least 0x7F000000. Byte 42 is in the folder's compression type,
    // 25 is the major version and 30 is in the flags. The flipped data byte changes no length or
    // offset, so only a check of the content can find it.
    const Case cases[] = {
        {"empty", ""},
        {"not a cabinet", "PK\x03\x04" + good.substr(4)},
        {"cut short", good.substr(0, good.size() - 10)},
        {"a flipped data byte", changed(good.size() - 5, char(good[good.size() - 5] ^ 1))},
        {"compressed", changed(42, 1)},
        {"a file past its data", changed(files_at + 3, 0x7F)},
        {"a file of no folder", changed(files_at + 8, 3)},
        {"a file table past the end", changed(19, 0x7F)},
        {"unknown version", changed(25, 9)},
        {"a set of cabinets", changed(30, 1)},
    };
    for (const Case& c : cases) {
        std::vector<CabinetFile> files;
        std::string error;
        EXPECT_FALSE(installer::read_cabinet(c.bytes, files, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // Files read before the damage was met must not be left in the result.
        EXPECT_TRUE(files.empty()) << c.what;
    }
}

// Lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
void put32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// The cast matters where char is signed: a byte such as 0xE8 would otherwise widen to a negative
// number and fill the upper bits.
std::uint32_t get32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
    return v;
}

// A small package whose entries point at the same data again and again would read as many
// times its own size: folders sharing blocks and files sharing bytes are refused.
TEST(Cabinet, DataReadTwiceIsRefusedSoAPackageNeverHoldsMoreThanItsSize) {
    const std::size_t files_at = 44;
    // Two files; the second made to cover the first's bytes.
    std::string files_overlap =
        installer::write_cabinet({{"a", std::string(1000, 'x')}, {"b", ""}});
    // An entry is 16 fixed bytes plus the name and its terminator, 18 for "a", so b's entry starts
    // here. It gets size 1000 and offset 0, the same range as a.
    put32(files_overlap, files_at + 18, 1000);
    put32(files_overlap, files_at + 18 + 4, 0);
    // The one folder's entry given twice, both at the same blocks.
    std::string folders_overlap = installer::write_cabinet({{"a", std::string(1000, 'x')}});
    // The copy moves what follows it by 8 bytes. The total size, the file table's offset and both
    // data offsets are raised to match, so that the overlap is the one thing left to refuse.
    folders_overlap.insert(44, folders_overlap.substr(36, 8));
    folders_overlap[26] = 2;
    put32(folders_overlap, 8, std::uint32_t(folders_overlap.size()));
    put32(folders_overlap, 16, get32(folders_overlap, 16) + 8);
    for (std::size_t at : {36u, 44u})
        put32(folders_overlap, at, get32(folders_overlap, at) + 8);
    // Files out of order within their folder.
    std::string out_of_order = installer::write_cabinet({{"a", "12345"}, {"b", "67890"}});
    // Now a takes bytes 5 to 9 and b bytes 0 to 4. They share nothing, yet offsets that go
    // backwards are refused with the same wording.
    put32(out_of_order, files_at + 4, 5);
    put32(out_of_order, files_at + 18 + 4, 0);
    for (const auto& [what, bytes] :
         {std::pair<const char*, const std::string&>{"files", files_overlap},
          {"folders", folders_overlap},
          {"out of order", out_of_order}}) {
        std::vector<CabinetFile> files;
        std::string error;
        EXPECT_FALSE(installer::read_cabinet(bytes, files, error)) << what;
        EXPECT_NE(error.find("overlap"), std::string::npos) << what << ": " << error;
    }
    // The same shapes, in order, read.
    std::vector<CabinetFile> files;
    std::string error;
    // With the count back at 1, the second entry is 8 unused bytes before the file table, which is
    // found by its offset.
    folders_overlap[26] = 1;
    EXPECT_TRUE(installer::read_cabinet(folders_overlap, files, error)) << error;
}

TEST(SetupManifest, NamesMustStayInsideTheirFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"Talkmesh.exe", true},
        {"skins\\Today Default\\Today Default.skin", true},
        {"..\\..\\Windows\\x", false},
        {"skins\\..\\..\\x", false},
        {"\\Windows\\x", false},
        {"C:x", false},
        {"skins/x", false},
        {"skins\\\\x", false},
        {".", false},
        {"x.", false},
        {"", false},
    };
    for (const auto& [name, inner] : cases)
        EXPECT_EQ(installer::is_inner_name(name), inner) << name;
}

TEST(SetupManifest, ReadsWhatIsWrittenAndRefusesWhatDoesNotHoldTogether) {
    installer::SetupManifest m;
    m.application = "Zarni Talkmesh";
    m.folder = "Zarni\\Talkmesh";
    m.setup = "SETUP.dll";
    m.files = {"Talkmesh.exe", "SETUP.dll", "skins\\default\\default.skin"};
    m.shortcuts = {{"Talkmesh", "Talkmesh.exe"}};
    installer::SetupManifest back;
    std::string error;
    ASSERT_TRUE(installer::read_manifest(installer::write_manifest(m), back, error)) << error;
    EXPECT_EQ(back.files, m.files);
    EXPECT_EQ(back.shortcuts[0].target, "Talkmesh.exe");

    // The application's name also names its record in \Windows\AppMgr, so ".." or a backslash in
    // it is refused. A setup library and a shortcut's target must be among the listed files. The
    // last text has one accented letter in both cases, which folding ASCII letters alone would
    // miss.
    const char* refused[] = {
        "Folder=Zarni\\Talkmesh\nFile=a.exe\n",
        "Application=A\nFolder=..\\Windows\n",
        "Application=A\nFolder=A\nFile=..\\..\\Windows\\x\n",
        "Application=A\nFolder=A\nFile=a\nFile=a\n",
        "Application=A\nFolder=A\nSetup=SETUP.dll\nFile=a\n",
        "Application=A\nFolder=A\nFile=a\nShortcut=A|b\n",
        "Application=A\nFolder=A\nFile=a\nShortcut=x\\A|a\n",
        "Application=A\nFolder=A\nRun=a\n",
        "Application=A\nFolder=A\nno equals sign\n",
        "Application=..\nFolder=A\nFile=a\n",
        "Application=A\\B\nFolder=A\nFile=a\n",
        // The handheld's names ignore case: these are one file twice.
        "Application=A\nFolder=A\nFile=a.txt\nFile=A.TXT\n",
        "Application=A\nFolder=A\nFile=skins\\x\nFile=SKINS\\X\n",
        "Application=A\nFolder=A\nFile=\xC3\xA9\nFile=\xC3\x89\n",
    };
    // A setup library and shortcut target named in another case are the files listed.
    ASSERT_TRUE(installer::read_manifest(
        "Application=A\nFolder=A\nSetup=setup.DLL\nFile=SETUP.dll\nFile=a.EXE\nShortcut=A|A.exe\n",
        back, error))
        << error;
    EXPECT_TRUE(
        installer::same_name("Skins\\\xC3\xA9t\xC3\xA9.BMP", "skins\\\xC3\x89T\xC3\x89.bmp"));
    EXPECT_FALSE(installer::same_name("a.txt", "a.txt2"));
    for (const char* text : refused) {
        EXPECT_FALSE(installer::read_manifest(text, back, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

} // namespace
