#pragma once
// Something that appears in its form's menu: it describes its item afresh whenever the menu bar
// is rebuilt or a popup opens.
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
};

} // namespace ui
