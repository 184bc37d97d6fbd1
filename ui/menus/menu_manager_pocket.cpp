/*
 * Keeps a form's native menu bar in step with its menu providers and routes chosen commands back
 * to their owners. A rebuild does nothing until the bar is marked dirty; then it makes the bar if
 * needed, empties it and inserts fresh buttons. A command number is an index into two parallel
 * lists, ids_ and owners_, which must grow and shrink together. The bar's buttons take the first
 * numbers after a rebuild, and popup entries take the numbers behind them when a popup opens.
 */
#include "ui/menus/menu_manager_pocket.h"

#include "foundation/application.h"
#include "foundation/log.h"
#include "platform/gdi.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "ui/controls/control.h"
#include "ui/forms/form.h"
#include "ui/menus/form_menu.h"
#include "ui/menus/menu_bar_resources.h"
#include "ui/menus/menu_item.h"
#include "ui/menus/menu_item_provider.h"
#include "ui/menus/native_menu.h"

namespace ui {

namespace {

constexpr int kSoftButtonLeft = 40000;
constexpr int kSoftButtonRight = 40001;
// Numbering goes on across rebuilds; far below the 16 bits of a command it starts again.
constexpr std::size_t kRestartNumbering = 0xF000;

HINSTANCE application_instance() {
    os::Application* app = os::Application::current();
    return app ? app->instance() : nullptr;
}

// Drops every ampersand, doubled ones too: "&File" becomes "File" and "A&&B" becomes "AB".
std::u16string without_ampersands(const std::u16string& text) {
    std::u16string shown;
    for (char16_t c : text)
        if (c != u'&')
            shown += c;
    return shown;
}

// Compares addresses only and never follows the owner pointer, since the control behind it may
// already be destroyed.
bool owns_an_item(Form& form, Control* owner) {
    const std::vector<MenuItemProvider*> providers = form.menu().providers();
    for (MenuItemProvider* provider : providers) {
        MenuItem item;
        provider->describe(item);
        if (item.owner == owner)
            return true;
    }
    return false;
}

} // namespace

MenuManagerImplPocket::MenuManagerImplPocket(bool soft_keys) : soft_keys_(soft_keys) {}

MenuManagerImplPocket::~MenuManagerImplPocket() {
    // The bar goes before its id, so that the id is not free while a bar made from it still
    // exists.
    if (info_.hwndMB)
        DestroyWindow(info_.hwndMB);
    if (has_id_) {
        return_menu_bar_id(soft_keys_, info_.nToolBarId);
        os::log_stream() << u"~MenuManagerImplPocket() returning id" << int(info_.nToolBarId)
                         << u"\n";
    }
}

// ---- the bar ----

void MenuManagerImplPocket::build(Form& form) {
    if (info_.hwndMB && IsWindow(info_.hwndMB))
        return;
    // A handle whose window is gone is forgotten here, while the id stays with this manager and
    // serves the next bar.
    info_.hwndMB = nullptr;
    // No bar is made for a fullscreen or hidden form. The caller has already cleared dirty_, so
    // another attempt needs a new mark.
    if (form.is_fullscreen() || !IsWindowVisible(form.window()))
        return;
    info_.cbSize = 36;
    info_.hwndParent = form.window();
    if (!has_id_) {
        std::optional<UINT> id = take_menu_bar_id(soft_keys_);
        if (!id)
            os::gluck(u"ControlMenuMainImpl", u"Add more tolbar ids to the resource file! :)");
        info_.nToolBarId = *id;
        has_id_ = true;
    }
    const HINSTANCE instance = application_instance();
    info_.hInstRes = instance;
    register_menu_bar_resources(instance);
    os::log_stream() << u"MenuManagerImplPocket::build() creating " << int(info_.nToolBarId)
                     << u"\n";
    if (!SHCreateMenuBar(&info_)) {
        os::log_stream() << u"ERROR: SHCreateMenuBar failed\n";
        info_.hwndMB = nullptr;
        // The id goes back: a form that never gets a bar holds none.
        return_menu_bar_id(soft_keys_, info_.nToolBarId);
        has_id_ = false;
        return;
    }
    // Soft keys show text only: returning before load_bitmaps leaves first_image_ at -1. The two
    // buttons blanked here are short-lived, as rebuild deletes them and inserts its own with
    // numbers from ids_.
    if (soft_keys_) {
        os::log_stream() << u"MenuManagerImplPocket::build() creating softbuttons\n";
        for (int command : {kSoftButtonLeft, kSoftButtonRight}) {
            WCHAR empty[1] = {0};
            TBBUTTONINFO button{};
            button.cbSize = sizeof button;
            button.dwMask = TBIF_COMMAND | TBIF_STATE | TBIF_TEXT;
            button.idCommand = command;
            button.fsState = TBSTATE_INDETERMINATE;
            button.pszText = empty;
            SendMessageW(info_.hwndMB, TB_SETBUTTONINFO, WPARAM(command), LPARAM(&button));
        }
        return;
    }
    os::log_stream() << u"MenuManagerImplPocket::build() loading bitmaps\n";
    load_bitmaps(instance);
}

// Adds the image strip that fits the screen: 32-pixel images at 192 dpi, 16-pixel ones at 96 dpi
// or when the large strip is missing. At another resolution nothing is loaded and size stays 0,
// which leads to the error branch.
void MenuManagerImplPocket::load_bitmaps(HINSTANCE instance) {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    HBITMAP bitmap = nullptr;
    int bitmap_id = 0;
    int size = 0;
    if (dpi == 192) {
        bitmap_id = 125;
        size = 32;
        bitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(125));
    }
    if (dpi == 96 || (dpi == 192 && !bitmap)) {
        bitmap_id = 115;
        size = 16;
        bitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(115));
        if (!bitmap)
            os::log_stream() << u"ERROR: LoadBitmap failed\n";
    }
    BITMAP info{};
    if (bitmap && GetObjectW(bitmap, int(sizeof info), &info) && size > 0) {
        // The images lie side by side, so the width gives their number: a strip 160 pixels wide
        // with 16-pixel images holds 10. The bitmap loaded here serves only for this measurement;
        // the bar gets its images by resource id, and so the handle can be deleted below.
        image_count_ = int(info.bmWidth) / size;
        first_image_ =
            CommandBar_AddBitmap(info_.hwndMB, instance, bitmap_id, image_count_, size, size);
    } else {
        os::log_stream() << u"ERROR: Toolbar image failed to load\n";
    }
    if (bitmap)
        DeleteObject(bitmap);
    // Removes the button that came with the resource.
    clear();
    if (screen)
        ReleaseDC(nullptr, screen);
}

// Empties the bar and moves the numbering past everything handed out so far. If the bar had
// commands 100 and 101 and a popup added 102 to 104, the next bar starts at 105, and a late
// command 101 finds a blank entry. Past kRestartNumbering the lists shrink to 100 blank entries
// and numbering starts over.
void MenuManagerImplPocket::clear() {
    if (info_.hwndMB) {
        const LRESULT count = SendMessageW(info_.hwndMB, TB_BUTTONCOUNT, 0, 0);
        // Deleting a button moves the others down, so index 0 is deleted each time.
        for (LRESULT i = 0; i < count; ++i)
            SendMessageW(info_.hwndMB, TB_DELETEBUTTON, 0, 0);
    }
    if (ids_.size() < std::size_t(kFirstCommand) || ids_.size() > kRestartNumbering) {
        ids_.assign(std::size_t(kFirstCommand), std::u16string());
        owners_.assign(std::size_t(kFirstCommand), nullptr);
    } else {
        // Earlier numbers stay taken, blank.
        for (std::size_t i = 0; i < ids_.size(); ++i) {
            ids_[i].clear();
            owners_[i] = nullptr;
        }
    }
    bar_start_ = int(ids_.size());
    command_count_ = bar_start_;
}

int MenuManagerImplPocket::add_command(const MenuItem& item) {
    const int command = int(ids_.size());
    ids_.push_back(item.id);
    owners_.push_back(item.owner);
    return command;
}

// Inserts one button at position and moves position on, past a separator too if one follows. A
// separator takes a position but no command number: with a separator after the first of two items
// the buttons stand at 0 and 2, yet their commands are consecutive.
void MenuManagerImplPocket::add_toolbar_button(const MenuItem& item, bool is_popup, bool is_last,
                                               int& position) {
    os::log_stream() << u"wince_bug_resource_id=" << item.image_index << u" text=" << item.text
                     << u" id=" << item.id << u"\n";
    TBBUTTON button{};
    button.iBitmap = I_IMAGENONE;
    // An index outside the loaded strip leaves the button without an image instead of showing a
    // wrong one.
    if (item.image_index >= 0 && first_image_ != -1) {
        if (item.image_index < image_count_) {
            button.iBitmap = first_image_ + item.image_index;
            os::log_stream() << u"Using bitmap with wince_bug_resource_id=" << item.image_index
                             << u"\n";
        } else {
            os::log_stream() << u"ERROR: invalid toolbar image requested. wince_bug_resource_id="
                             << item.image_index << u"\n";
        }
    }
    button.fsState = item.enabled ? TBSTATE_ENABLED : 0;
    const std::u16string text = without_ampersands(item.text);
    // The button only points into the local text, which therefore has to live until the insert
    // message has returned.
    button.iString = LONG_PTR(text.c_str());
    button.idCommand = add_command(item);
    HMENU popup = nullptr;
    if (is_popup) {
        // The popup starts empty; on_init_menu_popup fills it each time it opens.
        popup = native_menu().create_popup_menu();
        button.dwData = DWORD_PTR(popup);
        button.fsStyle = BYTE(TBSTYLE_DROPDOWN | BTNS_WHOLEDROPDOWN);
        if (!text.empty())
            button.fsStyle |= TBSTYLE_AUTOSIZE;
    } else {
        button.fsStyle = text.empty() ? 0 : TBSTYLE_AUTOSIZE;
    }
    // The bar takes the popup over and destroys it with the button; a refused one is ours.
    if (!SendMessageW(info_.hwndMB, TB_INSERTBUTTON, WPARAM(position), LPARAM(&button)) && popup)
        native_menu().destroy_menu(popup);
    ++position;
    if (item.separator_after && !is_last) {
        TBBUTTON separator{};
        separator.iBitmap = I_IMAGENONE;
        separator.fsStyle = TBSTYLE_SEP;
        separator.iString = -1;
        SendMessageW(info_.hwndMB, TB_INSERTBUTTON, WPARAM(position), LPARAM(&separator));
        ++position;
    }
}

void MenuManagerImplPocket::rebuild(Form& form) {
    if (!dirty_)
        return;
    // Cleared before the providers are asked, so a mark made while they describe themselves
    // survives for the next rebuild.
    dirty_ = false;
    build(form);
    if (!info_.hwndMB)
        return;
    clear();
    int position = 0;
    if (soft_keys_) {
        MenuItem left(u"#FakeId#", u"");
        form.menu().build_left_soft_key(left);
        MenuItem right(u"#FakeId#", u"");
        form.menu().build_right_soft_key(right);
        // Left goes first: on_init_menu_popup takes the command bar_start_ for the left key and
        // the other one for the right key. A key is a dropdown only if it has children.
        add_toolbar_button(left, !left.children.empty(), false, position);
        add_toolbar_button(right, !right.children.empty(), true, position);
    } else {
        // Owners describing themselves may change the list: walk over a copy.
        const std::vector<MenuItemProvider*> providers = form.menu().providers();
        for (std::size_t i = 0; i < providers.size(); ++i) {
            MenuItem item;
            providers[i]->describe(item);
            // The provider is asked whether it is a popup, because describe need not fill the
            // children; they are filled when the popup opens. Each provider takes exactly one
            // command number, which is how the popup finds it again.
            add_toolbar_button(item, providers[i]->is_popup(), i + 1 == providers.size(), position);
        }
    }
    // Closes the bar's own range; numbers added from here on belong to popup entries.
    command_count_ = int(ids_.size());
}

// ---- messages ----

void MenuManagerImplPocket::on_command(Form& form, WPARAM wparam, LPARAM) {
    const int command = LOWORD(wparam);
    if (command < kFirstCommand || std::size_t(command) >= ids_.size())
        return;
    Control* owner = owners_[std::size_t(command)];
    // Blanked numbers from an earlier bar or popup end here, as their owner is null.
    if (!owner)
        return;
    // Since the menu changed, an owner may be gone: only the owners of the form's items now count.
    if (dirty_ && !owns_an_item(form, owner))
        return;
    // The id is copied: the owner may rebuild the menu while it handles the command.
    const std::u16string id = ids_[std::size_t(command)];
    owner->on_command(id);
}

void MenuManagerImplPocket::on_init_menu_popup(Form& form, HMENU menu, LPARAM lparam) {
    // The low word is matched against the bar's own commands. Other values, such as the small
    // position of a nested submenu, are left alone, since append_to_menu has already filled those.
    const int command = LOWORD(lparam);
    if (command < bar_start_ || command >= command_count_)
        return;
    // Popup commands of earlier openings are forgotten; their numbers stay blank unless the
    // numbering has run far enough to start again.
    if (ids_.size() > kRestartNumbering) {
        // Cuts back to the bar's own commands, which must keep their numbers while the bar stands.
        ids_.resize(std::size_t(command_count_));
        owners_.resize(std::size_t(command_count_));
    } else {
        for (std::size_t i = std::size_t(command_count_); i < ids_.size(); ++i) {
            ids_[i].clear();
            owners_[i] = nullptr;
        }
    }
    NativeMenu& menus = native_menu();
    // Submenus of the last opening go with their entries.
    for (int n = menus.item_count(menu); n > 0; --n)
        menus.delete_menu(menu, 0);
    if (soft_keys_) {
        // The key is built again from the form, so the popup shows the menu as it is now and not
        // as it was at the last rebuild.
        MenuItem key(u"#FakeId#", u"");
        if (command == bar_start_)
            form.menu().build_left_soft_key(key);
        else
            form.menu().build_right_soft_key(key);
        key.children.append_to_menu(menus, menu, ids_, &owners_);
        return;
    }
    const std::vector<MenuItemProvider*>& providers = form.menu().providers();
    // With bar_start_ at 105, command 107 means the third provider. The list may have become
    // shorter since the rebuild, hence the range check.
    const std::size_t position = std::size_t(command - bar_start_);
    if (position >= providers.size())
        return;
    MenuItem item;
    providers[position]->describe(item);
    form.menu().dispatch_item(item);
    item.children.append_to_menu(menus, menu, ids_, &owners_);
}

void MenuManagerImplPocket::set_visible(Form&, bool visible) {
    const char16_t* flag = visible ? u"true" : u"false";
    os::log_stream() << u"MenuManagerImplPocket::set_visible(" << flag << u")\n";
    if (visible) {
        // A hidden form gets no bar in build, so showing it has to ask for a rebuild.
        dirty_ = true;
        os::log_stream() << u"MenuManagerImplPocket::set_visible marked dirty\n";
    }
    if (info_.hwndMB) {
        os::log_stream() << u"MenuManagerImplPocket::set_visible bar exists\n";
        os::log_stream() << u"MenuManagerImplPocket::set_visible=" << flag << u"\n";
        ShowWindow(info_.hwndMB, visible ? SW_SHOW : SW_HIDE);
    }
}

} // namespace ui
