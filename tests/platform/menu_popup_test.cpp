// Popup menus: building them, answering them by test, by pen and by keys on each handheld, and
// how their modal loop hands on what ends the loops outside it.
#include "gdi_fixture.h"
#include "window_test_util.h"

#include "platform/menu.h"
#include "platform/menu_test_hooks.h"
#include "tests/support/temp_device_root.h"

#include <string>
#include <vector>

namespace {

using namespace window_test;

constexpr UINT kInject = WM_APP + 1;

class PopupMenus : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        PlatformTest_ClearPopupAnswers();
        // A window over the whole screen owns the menus, so every tap lands on a window.
        owner = make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 240, 320});
        SetForegroundWindow(owner);
        SetFocus(owner);
    }
    void TearDown() override {
        PlatformTest_ClearPopupAnswers();
        for (HMENU m : menus)
            DestroyMenu(m);
        WindowFixture::TearDown();
    }

    // "&Open\tCtrl+O" (1), "Save" (2, greyed), a separator, "More" with "Alpha" (3) and
    // "Beta" (4), "Close" (5, checked).
    HMENU sample() {
        HMENU more = CreatePopupMenu();
        AppendMenuW(more, MF_STRING, 3, u"Alpha");
        AppendMenuW(more, MF_STRING, 4, u"Beta");
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, 1, u"&Open\tCtrl+O");
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 2, u"Save");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");
        AppendMenuW(menu, MF_STRING | MF_CHECKED, 5, u"Close");
        menus.push_back(menu);
        return menu;
    }

    // Runs `inject` once the menu is open (from a message the menu's loop dispatches to the
    // owner), then tracks the menu with TPM_RETURNCMD at (10, 40).
    int track_with(HMENU menu, std::function<void()> inject, UINT flags = TPM_RETURNCMD) {
        Journal::get().on(owner,
                          [inject](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                              if (message != kInject)
                                  return std::nullopt;
                              inject();
                              return 0;
                          });
        PostMessageW(owner, kInject, 0, 0);
        return TrackPopupMenuEx(menu, flags, 10, 40, owner, nullptr);
    }

    static POINT centre_of(int level, int index) {
        RECT r{};
        EXPECT_TRUE(PlatformTest_GetPopupItemRect(level, index, &r)) << level << "/" << index;
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static void tap(POINT p) {
        PlatformTest_Pen(WM_LBUTTONDOWN, p.x, p.y);
        PlatformTest_Pen(WM_LBUTTONUP, p.x, p.y);
    }
    static void press(UINT vk) {
        PlatformTest_Key(vk, TRUE);
        PlatformTest_Key(vk, FALSE);
    }

    test_support::TempDeviceRoot root;
    HWND owner = nullptr;
    std::vector<HMENU> menus;
};

TEST_F(PopupMenus, ItemsAreAppendedRemovedAndDeletedByPosition) {
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 7, u"Inner");
    HMENU menu = CreatePopupMenu();
    menus.push_back(menu);
    EXPECT_TRUE(AppendMenuW(menu, MF_STRING, 1, u"One"));
    EXPECT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Sub"));
    EXPECT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
    EXPECT_EQ(GetMenuItemCount(menu), 3);

    // RemoveMenu leaves the submenu to the caller; DeleteMenu destroys it.
    EXPECT_TRUE(RemoveMenu(menu, 1, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(sub), 1);
    EXPECT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Sub"));
    EXPECT_TRUE(DeleteMenu(menu, 2, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(sub), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
    EXPECT_FALSE(DeleteMenu(menu, 5, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(menu), 2);

    // A menu cannot be its own submenu.
    EXPECT_FALSE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), u"Me"));
}

TEST_F(PopupMenus, AHandleUsedAfterDestroyMenuFails) {
    HMENU sub = CreatePopupMenu();
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Sub");
    ASSERT_TRUE(DestroyMenu(menu));
    EXPECT_EQ(GetMenuItemCount(sub), -1); // destroyed with its parent
    EXPECT_FALSE(AppendMenuW(menu, MF_STRING, 1, u"x"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_FALSE(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, owner, nullptr));
    EXPECT_FALSE(DestroyMenu(reinterpret_cast<HMENU>(UINT_PTR(12345))));
    // A new menu never takes the old handle's name.
    HMENU next = CreatePopupMenu();
    menus.push_back(next);
    EXPECT_NE(next, menu);
    EXPECT_EQ(GetMenuItemCount(menu), -1);
}

TEST_F(PopupMenus, TestAnswersChooseByShownTextRefuseGreyedItemsAndCancel) {
    HMENU menu = sample();
    struct Case {
        const char16_t* answer;
        int result;
    };
    const Case cases[] = {
        {u"Open", 1},   // without "&" and the shortcut
        {u"Beta", 4},   // inside a submenu
        {u"Close", 5},  // checked items are chosen as any other
        {u"Save", 0},   // greyed: refused
        {u"Absent", 0}, // no such item
        {nullptr, 0},   // dismissed
    };
    for (const Case& c : cases) {
        PlatformTest_AnswerNextPopup(c.answer);
        EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 10, owner, nullptr), c.result);
    }
}

TEST_F(PopupMenus, WithoutReturnCmdTheChoiceArrivesAsWmCommandAfterInitMenuPopup) {
    HMENU menu = sample();
    PlatformTest_AnswerNextPopup(u"Alpha");
    EXPECT_TRUE(TrackPopupMenuEx(menu, 0, 10, 10, owner, nullptr));
    pump();
    const std::vector<Seen> init = seen_of(owner, WM_INITMENUPOPUP);
    ASSERT_GE(init.size(), 2u);
    EXPECT_EQ(init[0].wparam, reinterpret_cast<WPARAM>(menu));
    EXPECT_EQ(LOWORD(init[1].lparam), 3); // the submenu at position 3
    const std::vector<Seen> command = seen_of(owner, WM_COMMAND);
    ASSERT_EQ(command.size(), 1u);
    EXPECT_EQ(LOWORD(command[0].wparam), 3);
}

TEST_F(PopupMenus, TheOwnerFillsTheMenuWhenItOpens) {
    HMENU menu = CreatePopupMenu();
    menus.push_back(menu);
    Journal::get().on(owner,
                      [](HWND, UINT message, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
                          if (message != WM_INITMENUPOPUP)
                              return std::nullopt;
                          HMENU m = reinterpret_cast<HMENU>(wparam);
                          while (GetMenuItemCount(m) > 0)
                              DeleteMenu(m, 0, MF_BYPOSITION);
                          AppendMenuW(m, MF_STRING, 42, u"Filled");
                          return 0;
                      });
    PlatformTest_AnswerNextPopup(u"Filled");
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, owner, nullptr), 42);
    // An empty menu shows nothing and chooses nothing.
    Journal::get().clear();
    EXPECT_EQ(TrackPopupMenuEx(CreatePopupMenu(), TPM_RETURNCMD, 0, 0, owner, nullptr), 0);
}

TEST_F(PopupMenus, LayoutIsFixedByTheDpiAndThePoint) {
    HMENU menu = sample();
    RECT first{}, separator{}, last{};
    RECT right_aligned{};
    track_with(menu, [&] {
        PlatformTest_GetPopupItemRect(0, 0, &first);
        PlatformTest_GetPopupItemRect(0, 2, &separator);
        PlatformTest_GetPopupItemRect(0, 4, &last);
        press(VK_ESCAPE);
    });
    EXPECT_EQ(first.left, 11);
    EXPECT_EQ(first.top, 41);
    EXPECT_EQ(first.bottom - first.top, 20);
    EXPECT_EQ(separator.bottom - separator.top, 7);
    EXPECT_EQ(last.top, 41 + 20 + 20 + 7 + 20);
    // Right- and bottom-aligned at the screen's corner: the menu ends at the point.
    Journal::get().on(owner, [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != kInject)
            return std::nullopt;
        PlatformTest_GetPopupItemRect(0, 4, &right_aligned);
        press(VK_ESCAPE);
        return 0;
    });
    PostMessageW(owner, kInject, 0, 0);
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 240, 300,
                               owner, nullptr),
              0);
    EXPECT_EQ(right_aligned.right, 239);
    EXPECT_EQ(right_aligned.bottom, 299);
    EXPECT_EQ(PlatformTest_GetPopupItemRect(0, 0, &first), FALSE); // closed
}

TEST_F(PopupMenus, ThePenChoosesOpensSubmenusAndRefusesGreyedItems) {
    HMENU menu = sample();
    // Lifting the pen over an item takes it.
    EXPECT_EQ(track_with(menu, [] { tap(centre_of(0, 0)); }), 1);
    // A tap on a greyed item does nothing; the menu stays open for the next tap.
    EXPECT_EQ(track_with(menu,
                         [] {
                             tap(centre_of(0, 1));
                             tap(centre_of(0, 4));
                         }),
              5);
    // A tap on "More" opens its submenu; "Beta" in it is then chosen. The submenu opens only
    // once the first tap is handled, so the second tap comes from a timer, which waits behind
    // the input.
    Journal::get().on(
        owner, [](HWND window, UINT message, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
            if (message == kInject) {
                tap(centre_of(0, 3));
                SetTimer(window, 9, 1, nullptr);
                PlatformTest_AdvanceClock(1);
                return 0;
            }
            if (message == WM_TIMER && wparam == 9) {
                KillTimer(window, 9);
                tap(centre_of(1, 1));
                return 0;
            }
            return std::nullopt;
        });
    PostMessageW(owner, kInject, 0, 0);
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 40, owner, nullptr), 4);
    // A tap outside every menu dismisses it.
    EXPECT_EQ(track_with(menu, [] { tap(POINT{200, 10}); }), 0);
}

// A submenu opened by a press is not chosen from by that press's release, wherever the submenu
// lies under the pen; with no room beside its menu it opens below its item, leaving it in sight.
TEST_F(PopupMenus, TheTapThatOpensASubmenuLeavesItOpenWithItsItemInSight) {
    struct Case {
        const char* first_label;
        int at_x; // where the menu is tracked from
        bool beside;
    };
    const Case cases[] = {
        {"Open", 10, true},
        {"A rather long item of this menu", 0, false},
    };
    for (const Case& c : cases) {
        HMENU more = CreatePopupMenu();
        AppendMenuW(more, MF_STRING, 3, u"Alpha and more");
        AppendMenuW(more, MF_STRING, 4, u"Beta");
        HMENU menu = CreatePopupMenu();
        menus.push_back(menu);
        std::u16string first;
        for (const char* p = c.first_label; *p; ++p)
            first += char16_t(*p);
        AppendMenuW(menu, MF_STRING, 1, first.c_str());
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");
        RECT parent{}, sub_first{};
        Journal::get().clear();
        Journal::get().on(
            owner, [&](HWND window, UINT message, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
                if (message == kInject) {
                    PlatformTest_GetPopupItemRect(0, 1, &parent);
                    // At the item's right end, where a submenu beside it overlaps its menu.
                    const POINT p{parent.right - 1, (parent.top + parent.bottom) / 2};
                    tap(p);
                    SetTimer(window, 9, 1, nullptr);
                    PlatformTest_AdvanceClock(1);
                    return 0;
                }
                if (message == WM_TIMER && wparam == 9) {
                    KillTimer(window, 9);
                    PlatformTest_GetPopupItemRect(1, 0, &sub_first);
                    tap(centre_of(1, 1));
                    return 0;
                }
                return std::nullopt;
            });
        PostMessageW(owner, kInject, 0, 0);
        EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, c.at_x, 40, owner, nullptr), 4)
            << c.first_label << ": the release chose from the submenu";
        if (c.beside) {
            EXPECT_GE(sub_first.left, parent.right - 2);
        } else {
            EXPECT_GE(sub_first.top, parent.bottom) << "the submenu hides its item";
            EXPECT_GT(sub_first.left, parent.left);
        }
    }
}

TEST_F(PopupMenus, KeysMoveChooseAndDismissOnEachHandheld) {
    struct Case {
        const char* settings;
        std::vector<UINT> keys;
        int result;
    };
    // On Smartphone the first item is highlighted when the menu opens; on Pocket PC none is.
    const Case cases[] = {
        {"platform=Smartphone\n", {VK_RETURN}, 1},
        {"platform=Smartphone\n", {VK_DOWN, VK_RETURN}, 0},                     // greyed: refused
        {"platform=Smartphone\n", {VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN}, 0}, // More opened...
        {"platform=Smartphone\n", {VK_UP, VK_RETURN}, 5},                       // wraps to the last
        {"platform=Smartphone\n", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, 4},
        {"platform=Smartphone\n", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_ESCAPE}, 0},
        {"platform=Smartphone\n", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, 5},
        {"platform=PocketPC\n", {VK_RETURN, VK_DOWN, VK_RETURN}, 1},
        {"platform=PocketPC2003\n", {VK_ESCAPE}, 0},
    };
    for (const Case& c : cases) {
        gdi_test::write_settings(root, c.settings);
        std::vector<UINT> keys = c.keys;
        // A dismissal the keys do not reach closes the menu in the end.
        const int result = track_with(sample(), [keys] {
            for (UINT vk : keys)
                press(vk);
            press(VK_ESCAPE);
            press(VK_ESCAPE);
        });
        pump(); // what the menu left goes to the owner
        EXPECT_EQ(result, c.result) << c.settings << " case with " << c.keys.size() << " keys";
    }
}

TEST_F(PopupMenus, AQuitAndAnEndOfAnOuterLoopTakenByTheMenuArePostedAgainInOrder) {
    HMENU menu = sample();
    HWND form = make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 26, 240, 294});
    constexpr UINT kEndModal = WM_USER + 33;
    constexpr UINT kThreadNote = WM_USER + 9;
    ASSERT_TRUE(RegisterEndModalMessage(kEndModal));
    // Inside the menu: another window's end of its loop, a note for the program's own loop,
    // then the quit.
    const int result = track_with(menu, [form] {
        PostMessageW(form, kEndModal, 0, 0);
        PostThreadMessageW(GetCurrentThreadId(), kThreadNote, 5, 0);
        PostQuitMessage(7);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(seen_of(form, kEndModal).empty()) << "kept, not handled, by the menu";
    // The outer loop finds them in order, then the quit.
    MSG m{};
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.hwnd, form);
    EXPECT_EQ(m.message, kEndModal);
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.message, kThreadNote);
    EXPECT_EQ(m.wParam, WPARAM(5));
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.wParam, WPARAM(7));
}

TEST_F(PopupMenus, NestedLoopsEndInOrderWithAQuitPostedInside) {
    // A modal loop of the program, a popup inside it, a second popup from a handler inside
    // that one is refused; the quit posted inside the popup ends the popup, then the program's
    // loop, each once.
    HMENU menu = sample();
    std::vector<std::string> order;
    BOOL inner = -1;
    DWORD inner_error = 0;
    Journal::get().on(
        owner, [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == kInject) {
                inner = TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, window, nullptr);
                inner_error = GetLastError();
                PostQuitMessage(3);
                return 0;
            }
            if (message == kInject + 1) {
                PostMessageW(window, kInject, 0, 0);
                order.push_back("popup");
                order.push_back(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, window, nullptr) == 0
                                    ? "popup ended"
                                    : "popup chose");
                return 0;
            }
            return std::nullopt;
        });
    PostMessageW(owner, kInject + 1, 0, 0);
    MSG m{};
    while (GetMessageW(&m, nullptr, 0, 0))
        DispatchMessageW(&m);
    order.push_back("loop ended " + std::to_string(m.wParam));
    EXPECT_EQ(inner, FALSE);
    EXPECT_EQ(inner_error, DWORD(ERROR_POPUP_ALREADY_ACTIVE));
    EXPECT_EQ(order, (std::vector<std::string>{"popup", "popup ended", "loop ended 3"}));
}

TEST_F(PopupMenus, AnOwnerOfAnotherThreadOrNoneIsRefused) {
    HMENU menu = sample();
    EXPECT_FALSE(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, reinterpret_cast<HWND>(77), nullptr));
}

TEST_F(PopupMenus, AnOwnerDestroyedWhileItsMenuIsOpenEndsTheMenu) {
    HMENU menu = sample();
    HWND doomed = make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 26, 240, 294});
    Journal::get().on(doomed,
                      [](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                          if (message != WM_APP + 5)
                              return std::nullopt;
                          DestroyWindow(window);
                          return 0;
                      });
    PostMessageW(doomed, WM_APP + 5, 0, 0);
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 40, doomed, nullptr), 0);
    EXPECT_FALSE(IsWindow(doomed));
    EXPECT_EQ(FindWindowW(u"PopupMenuWindow", nullptr), nullptr) << "the menu's window went";
}

} // namespace
