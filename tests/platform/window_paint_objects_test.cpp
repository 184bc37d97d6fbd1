// Painting leaves no drawing object behind: each kind of window the platform draws is painted a
// hundred times and the live object count ends where it began.
#include "tests/platform/dialog_fixture.h"
#include "tests/platform/dialog_template_builder.h"

#include "platform/gdi_test_hooks.h"
#include "platform/keys.h"
#include "platform/menubar.h"
#include "platform/resources.h"

namespace dialog_test {
namespace {

using WindowPaintObjects = DialogFixture;

constexpr int kPaints = 100;

// Erases and paints the window, then does the same down its whole tree of children. UpdateWindow
// paints before it returns, so the objects can be counted straight afterwards with no message
// loop.
void repaint_with_children(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        repaint_with_children(child);
}

// The objects gained over a hundred paints of `window` and its children, after one paint that
// may make what a window keeps for its life.
long objects_gained_by_painting(HWND window) {
    repaint_with_children(window);
    const long before = long(PlatformTest_LiveGdiObjects());
    for (int i = 0; i < kPaints; ++i)
        repaint_with_children(window);
    return long(PlatformTest_LiveGdiObjects()) - before;
}

// Ends the dialog on IDOK, without which DialogBoxIndirectParamW would not return. Answering true
// to WM_INITDIALOG leaves the initial focus to the dialog manager.
INT_PTR ok_dialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK)
        return EndDialog(dialog, IDOK);
    return message == WM_INITDIALOG;
}

TEST_F(WindowPaintObjects, EveryNewDcHoldsTheStockFontSoASelectedFontIsPutBackAndDeleted) {
    HDC memory = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    for (HDC dc : {memory, screen}) {
        EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
        LOGFONTW description{};
        description.lfHeight = -13;
        HFONT font = CreateFontIndirectW(&description);
        HGDIOBJ old = SelectObject(dc, font);
        EXPECT_EQ(old, GetStockObject(SYSTEM_FONT));
        // The old font goes back first, because a font must not be deleted while it is selected
        // into a DC.
        SelectObject(dc, old);
        EXPECT_TRUE(DeleteObject(font));
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

TEST_F(WindowPaintObjects, PaintingBoxesDialogsBarsAndMenusKeepsNoObject) {
    HWND owner = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 294}, u"Owner");
    SetForegroundWindow(owner);

    // The steps are set up before the box opens, because MessageBoxW returns only when it is
    // closed. The measurement must come before the key that closes the box, while the box is still
    // the foreground window.
    then([] { EXPECT_EQ(objects_gained_by_painting(GetForegroundWindow()), 0) << "message box"; });
    then_key(VK_RETURN);
    MessageBoxW(owner, u"Delete the command?", u"Talkmesh", MB_YESNO);

    TemplateBuilder dialog(WS_VISIBLE | DS_SETFONT, 0, 0, 0, 240, 200, u"Name");
    dialog.item(0x0082, u"Enter the name:", 1000, WS_CHILD | WS_VISIBLE, 20, 20, 200, 20);
    dialog.item(0x0080, u"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 160, 70, 60, 20);
    then([] { EXPECT_EQ(objects_gained_by_painting(GetForegroundWindow()), 0) << "dialog"; });
    then_tap(IDOK);
    DialogBoxIndirectParamW(nullptr, dialog.get(), owner, ok_dialog, 0);

    const MENUBAR_BUTTON buttons[] = {
        {I_IMAGENONE, 40000, TBSTATE_ENABLED, TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE, u"Done", nullptr,
         0},
    };
    ASSERT_TRUE(RegisterMenuBarResource(nullptr, 2001, buttons, 1));
    SHMENUBARINFO bar{};
    bar.cbSize = 36;
    bar.hwndParent = owner;
    // This must equal the id registered above, or the bar would not find its buttons.
    bar.nToolBarId = 2001;
    ASSERT_TRUE(SHCreateMenuBar(&bar));
    // Creating the bar does not block, so it is measured directly, without a queued step.
    EXPECT_EQ(objects_gained_by_painting(bar.hwndMB), 0) << "menu bar";

    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, u"Open");
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 2, u"Save");
    then([] { EXPECT_EQ(objects_gained_by_painting(GetForegroundWindow()), 0) << "popup menu"; });
    then_key(VK_ESCAPE);
    // Like the boxes, this call holds on until the menu closes, here through the queued escape
    // key.
    TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 40, owner, nullptr);
    DestroyMenu(menu);
}

} // namespace
} // namespace dialog_test
