#pragma once
// Something that appears in its form's menu: it describes its item afresh whenever the menu bar
// is rebuilt or a popup opens.
#include <atomic>
#include <string>

namespace ui {

class MenuItem;

// The soft-key groups; any other group text makes an ordinary item.
inline constexpr char16_t kGroupOk[] = u"#smartphone_ok#";
inline constexpr char16_t kGroupMenu[] = u"#smartphone_menu#";
inline constexpr char16_t kGroupTab[] = u"#smartphone_tab#";

class MenuItemProvider {
public:
    virtual ~MenuItemProvider() = default;
    // The item as it should appear now.
    virtual void describe(MenuItem& item) = 0;
    // A submenu whose children the owner fills (event on_menu_popup) when it is needed.
    virtual bool is_popup() = 0;
    virtual std::u16string group() = 0;
    // Sort key within the form's menu.
    virtual int order() = 0;
    // Breaks ties of `order`: providers keep the order they were made in, however often they
    // leave the menu and come back (a page's buttons come back in whatever order the page shows
    // them).
    unsigned long long sequence() const { return sequence_; }

protected:
    MenuItemProvider() : sequence_(next_sequence_++) {}

private:
    inline static std::atomic<unsigned long long> next_sequence_{0};
    unsigned long long sequence_;
};

} // namespace ui
