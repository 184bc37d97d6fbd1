// The icons of files: the kind of each file in the system image list, icon pictures drawn with
// their opacity, and BMP files loaded as DIB sections.
#include "tests/platform/bmp_builder.h"
#include "tests/platform/gdi_fixture.h"
#include "tests/support/temp_device_root.h"

#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using gdi_test::MemoryCanvas;

// Makes the parent folders first, since a stream cannot, and writes in binary mode so that picture
// bytes reach the disk unchanged. The text overload below ends here too.
void write_host(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void write_host(const std::string& path, const std::string& text) {
    write_host(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Gives an extension a class and that class an open command, the two keys the shell follows from a
// file to its program. For ".htm" these are ".htm" and "htmlfile\Shell\Open\Command". Sizes are in
// bytes with the terminator, so "htmlfile" takes 18.
void set_class(const std::u16string& extension, const std::u16string& class_name) {
    for (const auto& [key_path, value] :
         {std::pair{extension, class_name},
          std::pair{class_name + u"\\Shell\\Open\\Command", std::u16string(u"viewer.exe %1")}}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key_path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
    }
}

constexpr std::uint32_t kRed = 0xFF0000;

// A device root with the five kind icons (2 x 2; the program's red, its top-right pixel half
// opaque and its bottom-left one clear) and one file of each kind.
class FileIcons : public ::testing::Test {
protected:
    FileIcons() {
        // All five pictures are the same red square, so the tests tell the kinds apart by index
        // and not by colour.
        for (const char* kind : {"folder", "program", "document", "webpage", "cabinet"})
            write_host(root.host_path(std::string("/Windows/Icons/") + kind + ".bmp"),
                       picture_files::bmp24(2, 2, [](int, int) { return kRed; }));
        // Indexed as [y][x], top row first. Each value is written as a pixel colour, so 128
        // becomes 0x000080 and the opacity sits in the lowest byte of program_8.bmp.
        const std::uint32_t opacity[2][2] = {{255, 128}, {0, 255}};
        write_host(root.host_path("/Windows/Icons/program_8.bmp"),
                   picture_files::bmp24(2, 2, [&](int x, int y) { return opacity[y][x]; }));
        set_class(u".htm", u"htmlfile");
        set_class(u".cab", u"cabfile");
        set_class(u".note", u"notefile");
        write_host(root.host_path("/Windows/viewer.exe"), "#!/bin/sh\n");
        // ".txt" was given no class above, so d.txt is the file that exists but has no icon.
        for (const char* name : {"a.htm", "b.cab", "c.note", "d.txt"})
            write_host(root.host_path(std::string("/My Documents/") + name), "x");
        std::filesystem::create_directories(root.host_path("/My Documents/Sub"));
        // The targets cover a bare program name with arguments, a quoted document and a program
        // that does not exist. Damaged.lnk below has no length number, so no target can be read
        // from it.
        SHCreateShortcut(u"\\Windows\\Viewer.lnk", u"viewer -x");
        SHCreateShortcut(u"\\Windows\\Page.lnk", u"\"\\My Documents\\a.htm\"");
        SHCreateShortcut(u"\\Windows\\Gone.lnk", u"\\Windows\\gone.exe");
        write_host(root.host_path("/Windows/Damaged.lnk"), "no number");
    }

    test_support::TempDeviceRoot root;
};

TEST_F(FileIcons, EachKindOfFileHasItsIndexAndIconAndNoneIsIndexFive) {
    struct Case {
        const char16_t* path;
        bool found;
        int index;
    };
    // A shortcut takes the kind of its target, so Page.lnk counts as a web page. A shortcut with a
    // missing or unreadable target is still a file that exists: the call succeeds with
    // SHELL_ICON_NONE. It fails for a path that is not there.
    const Case cases[] = {
        {u"\\My Documents\\Sub", true, SHELL_ICON_FOLDER},
        {u"\\Windows\\viewer.exe", true, SHELL_ICON_PROGRAM},
        {u"\\My Documents\\c.note", true, SHELL_ICON_DOCUMENT},
        {u"\\my documents\\A.HTM", true, SHELL_ICON_WEB_PAGE},
        {u"\\My Documents\\b.cab", true, SHELL_ICON_CABINET},
        {u"\\My Documents\\d.txt", true, SHELL_ICON_NONE},
        {u"\\Windows\\Viewer.lnk", true, SHELL_ICON_PROGRAM},
        {u"\\Windows\\Page.lnk", true, SHELL_ICON_WEB_PAGE},
        {u"\\Windows\\Gone.lnk", true, SHELL_ICON_NONE},
        {u"\\Windows\\Damaged.lnk", true, SHELL_ICON_NONE},
        {u"\\Windows\\missing.exe", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        SHFILEINFO info{};
        const DWORD_PTR found = SHGetFileInfo(c.path, 0, &info, sizeof info,
                                              SHGFI_ICON | SHGFI_SMALLICON | SHGFI_SYSICONINDEX);
        EXPECT_EQ(found != 0, c.found);
        if (!found)
            continue;
        EXPECT_EQ(info.iIcon, c.index);
        // An icon handle comes only with the kinds that have a picture. Callers must expect a
        // successful call with a null hIcon.
        EXPECT_EQ(info.hIcon != nullptr, c.index != SHELL_ICON_NONE);
        if (info.hIcon) {
            // The caller owns the icon and must release it once. DeleteObject refuses it without
            // harming it, the first DestroyIcon frees it, and the second finds nothing left to
            // free.
            EXPECT_FALSE(DeleteObject(info.hIcon)) << "an icon goes with DestroyIcon only";
            EXPECT_TRUE(DestroyIcon(info.hIcon));
            EXPECT_FALSE(DestroyIcon(info.hIcon));
        }
    }
    SHFILEINFO info{};
    // A structure size even one byte short is refused with 0.
    EXPECT_EQ(SHGetFileInfo(u"\\Windows\\viewer.exe", 0, &info, sizeof info - 1, SHGFI_ICON), 0u);
}

TEST_F(FileIcons, DrawIconExBlendsEachPixelByItsOpacityAndStretches) {
    SHFILEINFO info{};
    ASSERT_NE(SHGetFileInfo(u"\\Windows\\viewer.exe", 0, &info, sizeof info,
                            SHGFI_ICON | SHGFI_SMALLICON),
              0u);
    // The canvas has room for both drawings side by side: the icon in its own size in columns 0
    // and 1, and stretched to 4 x 2 in columns 2 to 5. White below makes the blending visible.
    MemoryCanvas canvas(MemoryCanvas::dib(6, 2, 32));
    canvas.fill(RGB(255, 255, 255));
    // Width and height 0 mean the icon's own size, here 2 x 2.
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 0, 0, info.hIcon, 0, 0, 0, nullptr, DI_NORMAL));
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 2, 0, info.hIcon, 4, 2, 0, nullptr, DI_NORMAL));
    // Opacity 128 of 255 leaves 127 parts of the white below. Red stays 255, since both colours
    // have it in full, and green and blue become 255 * 127 / 255 = 127.
    const COLORREF half = RGB(255, 127, 127);
    // In the top row "rh" is the plain icon and "rrhh" the stretched one, each source column
    // doubled. In the bottom row the clear pixel leaves the white untouched: "wr", then "wwrr".
    EXPECT_EQ(canvas.picture({{'r', RGB(255, 0, 0)}, {'h', half}, {'w', RGB(255, 255, 255)}}),
              (std::vector<std::string>{"rhrrhh", "wrwwrr"}));
    // The 1 asks for a second animation step, which this icon does not have. The last call below
    // fails because the icon has already been destroyed.
    EXPECT_FALSE(DrawIconEx(canvas.dc(), 0, 0, info.hIcon, 0, 0, 1, nullptr, DI_NORMAL));
    DestroyIcon(info.hIcon);
    EXPECT_FALSE(DrawIconEx(canvas.dc(), 0, 0, info.hIcon, 0, 0, 0, nullptr, DI_NORMAL));
}

TEST_F(FileIcons, LoadDIBitmapReadsABmpFileAndRefusesOtherFiles) {
    HBITMAP bitmap = SHLoadDIBitmap(u"\\Windows\\Icons\\program.bmp");
    ASSERT_NE(bitmap, nullptr);
    MemoryCanvas canvas(bitmap);
    EXPECT_EQ(canvas.picture({{'r', RGB(255, 0, 0)}}), (std::vector<std::string>{"rr", "rr"}));
    // a.htm exists but holds just the letter x, which is no BMP header; none.bmp does not exist.
    // Both give null, so callers cannot tell the two cases apart by the result.
    EXPECT_EQ(SHLoadDIBitmap(u"\\My Documents\\a.htm"), nullptr);
    EXPECT_EQ(SHLoadDIBitmap(u"\\My Documents\\none.bmp"), nullptr);
}

} // namespace
