// File dialogs: the filters as the caller's text gives them, the names the dialog makes paths of
// (answered through the test hook), the keys and taps that work it, its prompts and its modal
// loop.
#include "tests/platform/dialog_fixture.h"

#include "platform/commdlg.h"
#include "platform/errors.h"
#include "platform/keys.h"

#include <filesystem>
#include <fstream>

namespace dialog_test {
namespace {

class FileDialog : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        gdi_test::write_settings(root_, "screen=240x320\nstorage_cards=Storage Card\n");
        for (const char* file :
             {"/My Documents/b.vcb", "/My Documents/a.vcb", "/My Documents/n.txt",
              "/My Documents/Old/c.vcb", "/Storage Card/d.vcb"}) {
            const std::filesystem::path path = root_.host_path(file);
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "x";
        }
        owner_ = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 294}, u"Owner");
    }

    // Runs the dialog; the chosen path, or "cancel" / "error N".
    std::u16string run(bool save, DWORD flags = OFN_HIDEREADONLY, DWORD nmax = 260) {
        WCHAR file[260] = {};
        info_ = OPENFILENAMEW{};
        info_.lStructSize = sizeof(OPENFILENAMEW);
        info_.hwndOwner = owner_;
        info_.lpstrFilter = u"Backups\0*.vcb\0Texts\0*.txt;*.log\0";
        info_.nFilterIndex = 1;
        info_.lpstrFile = file;
        info_.nMaxFile = nmax;
        info_.lpstrTitle = u"Backup";
        info_.Flags = flags;
        info_.lpstrDefExt = u"vcb";
        const BOOL ok = save ? GetSaveFileNameW(&info_) : GetOpenFileNameW(&info_);
        if (ok)
            return file;
        const DWORD error = GetLastError();
        std::u16string digits;
        for (DWORD v = error; v; v /= 10)
            digits.insert(digits.begin(), char16_t(u'0' + v % 10));
        return error ? u"error " + digits : u"cancel";
    }
    // The list's entries as shown: the dialog in front, its list the item 1103.
    static HWND list() { return GetDlgItem(GetForegroundWindow(), 1103); }

    HWND owner_ = nullptr;
    OPENFILENAMEW info_{};
};

// Names typed (through the hook) and the paths they give, with the prompts they raise.
TEST_F(FileDialog, TypedNamesBecomePathsAfterThePromptsTheFlagsAsk) {
    struct Case {
        bool save;
        DWORD flags;
        std::vector<const char16_t*> answers; // null: Cancel
        std::vector<int> boxes;               // answers of the prompts, in order
        std::u16string expected;
    };
    const DWORD overwrite = OFN_OVERWRITEPROMPT;
    const Case cases[] = {
        {true, 0, {u"new"}, {}, u"\\My Documents\\new.vcb"},
        {true, 0, {u"  new.bak "}, {}, u"\\My Documents\\new.bak"},
        {true, 0, {u"\\Storage Card\\e"}, {}, u"\\Storage Card\\e.vcb"},
        {true, 0, {u"Old", u"f"}, {}, u"\\My Documents\\Old\\f.vcb"},
        {true, 0, {nullptr}, {}, u"cancel"},
        {true, 0, {u"", u"*.vcb"}, {}, u"cancel"},
        {true, overwrite, {u"a"}, {IDYES}, u"\\My Documents\\a.vcb"},
        {true, overwrite, {u"a", u"g"}, {IDNO}, u"\\My Documents\\g.vcb"},
        {true, overwrite, {u"a"}, {IDNO}, u"cancel"},
        {false, OFN_CREATEPROMPT, {u"a"}, {}, u"\\My Documents\\a.vcb"},
        {false, OFN_CREATEPROMPT, {u"zz"}, {IDYES}, u"\\My Documents\\zz.vcb"},
        {false, OFN_CREATEPROMPT, {u"zz"}, {IDNO}, u"cancel"},
        {false, OFN_FILEMUSTEXIST, {u"zz", u"b"}, {IDOK}, u"\\My Documents\\b.vcb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.save << " " << c.flags << " " << c.answers.size());
        for (const char16_t* answer : c.answers)
            PlatformTest_AnswerNextFileDialog(answer);
        for (int box : c.boxes)
            PlatformTest_AnswerNextBox(box);
        const int boxes_before = PlatformTest_LastBox(nullptr, 0, nullptr, 0, nullptr);
        EXPECT_EQ(run(c.save, c.flags), c.expected);
        EXPECT_EQ(PlatformTest_LastBox(nullptr, 0, nullptr, 0, nullptr) - boxes_before,
                  int(c.boxes.size()));
        EXPECT_TRUE(IsWindowEnabled(owner_));
        PlatformTest_ClearDialogAnswers();
    }
}

TEST_F(FileDialog, ReportsWhereTheNameAndExtensionStartAndTheFilterChosen) {
    WCHAR title[8] = {};
    PlatformTest_AnswerNextFileDialog(u"\\Storage Card\\backup");
    WCHAR file[260] = {};
    OPENFILENAMEW info{};
    info.lStructSize = sizeof info;
    info.lpstrFilter = u"A\0*.a\0B\0*.b\0";
    info.nFilterIndex = 9; // past the pairs: the first
    info.lpstrFile = file;
    info.nMaxFile = 260;
    info.lpstrFileTitle = title;
    info.nMaxFileTitle = 8;
    info.lpstrDefExt = u"b";
    ASSERT_TRUE(GetSaveFileNameW(&info));
    EXPECT_EQ(std::u16string(file), u"\\Storage Card\\backup.b");
    EXPECT_EQ(info.nFileOffset, 14);
    EXPECT_EQ(info.nFileExtension, 21);
    EXPECT_EQ(info.nFilterIndex, 1u);
    EXPECT_EQ(std::u16string(title), u"backup.") << "cut to its buffer";
}

TEST_F(FileDialog, RefusesWhatItCannotRunAndPathsLongerThanTheBuffer) {
    PlatformTest_AnswerNextFileDialog(u"a-long-name");
    EXPECT_EQ(run(true, 0, 10), u"error 122") << "ERROR_INSUFFICIENT_BUFFER";
    WCHAR file[10] = {};
    const char16_t unended[] = {u'A', 0, u'*', u'.', u'a'};
    struct Case {
        DWORD size;
        LPWSTR file;
        HWND owner;
        const char16_t* filter;
    };
    const Case cases[] = {
        {sizeof(OPENFILENAMEW) - 1, file, nullptr, nullptr},
        {sizeof(OPENFILENAMEW), nullptr, nullptr, nullptr},
        {sizeof(OPENFILENAMEW), file, reinterpret_cast<HWND>(0x7777), nullptr},
    };
    for (const Case& c : cases) {
        OPENFILENAMEW info{};
        info.lStructSize = c.size;
        info.lpstrFile = c.file;
        info.nMaxFile = 10;
        info.hwndOwner = c.owner;
        info.lpstrFilter = c.filter;
        EXPECT_FALSE(GetOpenFileNameW(&info));
        EXPECT_NE(GetLastError(), 0u);
    }
    // A filter text that never ends with its second NUL is not read past its bound.
    std::vector<char16_t> long_filter(OPENFILENAME_MAX_FILTER + 16, u'x');
    std::copy(std::begin(unended), std::end(unended), long_filter.begin());
    OPENFILENAMEW info{};
    info.lStructSize = sizeof info;
    info.lpstrFile = file;
    info.nMaxFile = 10;
    info.lpstrFilter = long_filter.data();
    EXPECT_FALSE(GetOpenFileNameW(&info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// Keys alone: the list shows the folder's sub-folders, then the files of the chosen type;
// Enter opens a folder or takes a file; the type and folder rows change with Left and Right.
TEST_F(FileDialog, KeysAloneBrowseFoldersPlacesAndTypes) {
    struct Case {
        std::vector<UINT> keys;
        std::u16string expected;
    };
    const Case cases[] = {
        {{VK_DOWN, VK_DOWN, VK_RETURN}, u"\\My Documents\\a.vcb"}, // Old, a.vcb, b.vcb
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_TSOFT1}, u"\\My Documents\\b.vcb"},
        {{VK_DOWN, VK_RETURN, VK_DOWN, VK_DOWN, VK_RETURN}, u"\\My Documents\\Old\\c.vcb"},
        {{VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN, VK_DOWN, VK_DOWN, VK_RETURN},
         u"\\My Documents\\a.vcb"}, // into Old and up again
        {{VK_UP, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, u"\\My Documents\\n.txt"},
        {{VK_UP, VK_UP, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, u"\\Storage Card\\d.vcb"},
        {{VK_ESCAPE}, u"cancel"},
        {{VK_DOWN, VK_TSOFT2}, u"cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.keys.size() << " keys");
        for (UINT key : c.keys)
            then_key(key);
        EXPECT_EQ(run(false), c.expected);
    }
}

TEST_F(FileDialog, TapsSelectAnEntryAndASecondTapOpensIt) {
    // Each tap is handled before the next, as a user's would be.
    const auto tap = [](HWND window, int x, int y) {
        RECT r;
        GetWindowRect(window, &r);
        PlatformTest_Pen(WM_LBUTTONDOWN, r.left + x, r.top + y);
        PlatformTest_Pen(WM_LBUTTONUP, r.left + x, r.top + y);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
    };
    then([&] {
        HWND dialog = GetForegroundWindow();
        const auto row = [](int index) { return 1 + 18 * index + 9; };
        tap(list(), 40, row(0)); // Old selected
        EXPECT_EQ(text_of(GetDlgItem(dialog, 1101)), u"My Documents");
        tap(list(), 40, row(0)); // ... and opened
        EXPECT_EQ(text_of(GetDlgItem(dialog, 1101)), u"My Documents\\Old");
        tap(list(), 40, row(1)); // c.vcb: its name goes to the name row
        EXPECT_EQ(text_of(GetDlgItem(dialog, 1104)), u"c.vcb");
        tap(GetDlgItem(dialog, 1102), 20, 10); // the next type: no file of it here
        EXPECT_EQ(text_of(GetDlgItem(dialog, 1102)), u"Texts");
        tap(GetDlgItem(dialog, IDOK), 20, 10);
    });
    EXPECT_EQ(run(false), u"\\My Documents\\Old\\c.vcb");
}

// More entries than rows: taps on the strip beside the list page through them.
TEST_F(FileDialog, TapsOnTheStripPageThroughALongFolder) {
    for (int i = 0; i < 30; ++i)
        std::ofstream(root_.host_path("/Temp/f" + std::to_string(10 + i) + ".vcb")) << "x";
    then([&] {
        HWND dialog = GetForegroundWindow();
        RECT r;
        GetWindowRect(list(), &r);
        const auto tap = [](int x, int y) {
            PlatformTest_Pen(WM_LBUTTONDOWN, x, y);
            PlatformTest_Pen(WM_LBUTTONUP, x, y);
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&m);
        };
        const int rows = (r.bottom - r.top - 2) / 18;
        const int first = 10 + rows - 1; // the way up comes before f10
        tap(r.right - 5, r.bottom - 5);  // a page down
        tap(r.right - 5, r.bottom - 5);  // and another
        tap(r.right - 5, r.top + 5);     // and one back up
        tap(r.left + 40, r.top + 1 + 9); // the first row shown
        tap(r.left + 40, r.top + 1 + 9); // taken
        EXPECT_EQ(text_of(GetDlgItem(dialog, 1104)),
                  u"f" + std::u16string(1, char16_t(u'0' + first / 10)) +
                      std::u16string(1, char16_t(u'0' + first % 10)) + u".vcb");
    });
    WCHAR file[260] = {};
    OPENFILENAMEW info{};
    info.lStructSize = sizeof info;
    info.lpstrFilter = u"Backups\0*.vcb\0";
    info.lpstrFile = file;
    info.nMaxFile = 260;
    info.lpstrInitialDir = u"\\Temp";
    ASSERT_TRUE(GetOpenFileNameW(&info));
    EXPECT_EQ(std::u16string(file).substr(0, 7), u"\\Temp\\f");
}

TEST_F(FileDialog, RunsInFrontOfItsDisabledOwnerAndAQuitEndsItThenTheOuterLoop) {
    then([&] {
        HWND dialog = GetForegroundWindow();
        EXPECT_EQ(text_of(dialog), u"Backup");
        EXPECT_EQ(GetParent(dialog), owner_);
        EXPECT_FALSE(IsWindowEnabled(owner_));
        RECT r;
        GetWindowRect(dialog, &r);
        EXPECT_EQ(r.top, 26) << "over the work area";
        EXPECT_EQ(r.bottom, 294);
        PostQuitMessage(3);
    });
    EXPECT_EQ(run(true), u"cancel");
    EXPECT_TRUE(IsWindowEnabled(owner_));
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

} // namespace
} // namespace dialog_test
