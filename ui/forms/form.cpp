/*
 * Gives a form its place in the process-wide list, its look and position from the skin, and the
 * operations that its FormImpl carries out on the window. Construction links the window, lists the
 * form, reads the skin values and then creates the children; destruction takes the form off the
 * list first and destroys the window last. Closing is a message to the window rather than a direct
 * call, and menu changes are only marked here, to be taken up once the current message has been
 * handled.
 */
#include "ui/forms/form.h"

#include "foundation/log.h"
#include "foundation/text.h"
#include "platform/keys.h"
#include "platform/shell.h"
#include "ui/controls/control.h"
#include "ui/controls/posted_message_box.h"
#include "ui/forms/form_impl.h"
#include "ui/forms/placement.h"
#include "ui/menus/menu_manager.h"
#include "ui/skin/platform_kind.h"
#include "ui/skin/properties.h"

#include <algorithm>
#include <cmath>

namespace ui {

using liba::operator<<;

namespace {

// UI thread only.
std::vector<Form*>& all_forms() {
    static std::vector<Form*> forms;
    return forms;
}

// Shared by every form, so an id names one timer in the process.
int next_timer_id = 1;

constexpr char16_t kMissing[] = u"\uFFFF";

} // namespace

// Set and restored by do_modal.
Form* current_active_form = nullptr;

const std::vector<Form*>& form_list() {
    return all_forms();
}

Form* active_form() {
    return current_active_form;
}

Form::Form(Form* parent, Properties* properties, const std::u16string& name, ControlEvents* owner)
    : ControlContainer(properties, name, owner), menu_(this), parent_(parent) {
    // Made in the body, when menu_ and parent_ are already set, because create_for_form links the
    // window to this form.
    impl_ = FormImpl::create_for_form(this, parent, properties, name);
    construct();
}

Form::Form(Form* parent, std::unique_ptr<FormImpl> impl, Properties* properties,
           const std::u16string& name, ControlEvents* owner)
    : ControlContainer(properties, name, owner), impl_(std::move(impl)), menu_(this),
      parent_(parent) {
    construct();
}

void Form::construct() {
    impl_->link(this);
    all_forms().push_back(this);
    if (Properties* p = properties())
        p->add_listener(this);
    // While the constructor runs, the virtual relayout() inside resolves to Form's own, not to a
    // derived override.
    read_properties();
    create_auto_children();
}

Form::~Form() {
    // Children that go away below may still report menu changes; menu_changed ignores them from
    // here on.
    dying_ = true;
    auto& forms = all_forms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (current_active_form == this)
        current_active_form = nullptr;
    if (Properties* p = properties())
        p->remove_listener(this);
    // The controls go while the window still exists; the window goes last.
    let_go_of_children();
    background_ = PictureRef();
    // Unlinked before the window goes, so a message arriving now finds no form and window_proc
    // returns at once.
    impl_->link(nullptr);
    impl_.reset();
}

HWND Form::window() const {
    return impl_->window();
}

MenuManager& Form::menu_manager() const {
    return impl_->menu_manager();
}

// ---- skin ----

void Form::read_properties() {
    background_ = get_form_picture(u"Background", PictureRef());
    start_position_ = get_form_int(u"StartPosition", 0);
    // StartPosition is the fallback for each axis: with StartPosition 2 and StartPositionX 1, x
    // uses mode 1 and y mode 2.
    start_position_x_ = get_form_int(u"StartPositionX", start_position_);
    start_position_y_ = get_form_int(u"StartPositionY", start_position_);
    relayout();
    reset_back_buffer();
    menu_.invalidate();
}

void Form::reload_from_skin() {
    ControlContainer::reload_from_skin();
    read_properties();
    // The container's position is named explicitly because Form::position() is in screen
    // coordinates.
    ControlContainer::on_size(ControlContainer::position(), size());
    if (Properties* p = properties()) {
        std::u16string caption = p->translate(template_name() + u"_caption", kMissing);
        if (caption == kMissing)
            caption = p->translate(u"skin_ProgramName", kMissing);
        if (caption != kMissing)
            SetWindowTextW(window(), caption.c_str());
    }
}

bool Form::is_fullscreen() {
    return get_form_int(u"Fullscreen", 0) != 0;
}

// ---- placement ----

void Form::relayout() {
    const Point minimum = minimum_size();
    const Point current = size();
    // One axis set to this mode leaves both axes as they are.
    if (start_position_x_ == PLACE_NOT_AT_ALL || start_position_y_ == PLACE_NOT_AT_ALL)
        return;
    // Not placed before the window knows its size.
    if (current == Point{})
        return;
    const Point here = position();
    const Point skin_position = get_form_point(u"Position", Point{});
    Point work_origin, work_size;
    work_area(work_origin, work_size, true, is_smartphone());
    Point parent_origin = work_origin, parent_size = work_size;
    if (parent_) {
        parent_origin = parent_->position();
        parent_size = parent_->size();
    }
    // The member pointer lets one piece of code serve both axes. Without a parent form the work
    // area stands in as the parent rectangle.
    auto axis = [&](int mode, int Point::*coordinate) {
        AxisPlacementInput in;
        in.mode = mode;
        in.minimum = minimum.*coordinate;
        in.current_size = current.*coordinate;
        in.current_position = here.*coordinate;
        in.skin_position = skin_position.*coordinate;
        in.work_area = {work_origin.*coordinate, work_size.*coordinate};
        in.parent = {parent_origin.*coordinate, parent_size.*coordinate};
        return place_axis(in);
    };
    AxisSpan x = axis(start_position_x_, &Point::x);
    AxisSpan y = axis(start_position_y_, &Point::y);
    // A changed size comes back as WM_SIZE, which lays out the controls and resets the back
    // buffer.
    MoveWindow(window(), x.position, y.position, x.size, y.size, TRUE);
}

Point Form::position() const {
    RECT rect{};
    GetWindowRect(window(), &rect);
    return {rect.left, rect.top};
}

// ---- visibility and closing ----

bool Form::is_visible() const {
    return IsWindowVisible(window()) != FALSE;
}

void Form::show(bool visible) {
    if (is_visible() == visible)
        return;
    ShowWindow(window(), visible ? SW_SHOW : SW_HIDE);
    invalidate({0, 0}, size());
    menu_manager().set_visible(*this, visible);
}

void Form::minimize() {
    ShowWindow(window(), SW_MINIMIZE);
}

void Form::close() {
    // Either branch ends in one WM_CLOSE: ReleaseCapture raises WM_CAPTURECHANGED, and its handler
    // sends the message for a popup.
    if (impl_->is_popup()) {
        // Losing the pen closes a popup; one that no longer holds it is closed directly.
        if (GetCapture() == window())
            ReleaseCapture();
        else
            SendMessageW(window(), WM_CLOSE, 0, 0);
        return;
    }
    os::log_stream() << u"Form WM_CLOSE sent\n";
    SendMessageW(window(), WM_CLOSE, 0, 0);
}

void Form::message_box(Form* form, const std::u16string& caption, const std::u16string& text) {
    show_message_box(form ? form->window() : nullptr, caption, text);
}

void Form::on_copy_data(const std::u16string&) {
    impl_->bring_to_front();
}

void Form::on_picture_failed_to_load(const PictureRef& picture) {
    // The failure climbs the chain of parents: modal forms on the way close, and only the form
    // without a parent shows the box.
    if (!parent_) {
        std::u16string caption;
        if (Properties* p = properties())
            caption = p->translate(u"on_picture_failed_to_load", u"Out of memory");
        else
            caption = u"Out of memory";
        std::u16string text;
        if (!picture.path().empty())
            text << u"full_path=" << picture.path() << u"\nscale=" << picture.scale();
        // This may run inside painting: the box waits for the message loop.
        post_message_box(window(), caption, text);
    }
    if (modal_)
        close();
    if (parent_)
        parent_->on_picture_failed_to_load(picture);
}

// ---- timers, painting and keys ----

int Form::set_timer(double seconds) {
    const int id = next_timer_id++;
    // 1.5 gives 1500, and 0.0005 gives 0, which is raised to 1 below. The test there is written as
    // a negation so that NaN also ends up as 1.
    const double ms = std::floor(seconds * 1000.0);
    // Zero, negative or odd intervals become the smallest one rather than a busy or dead timer.
    UINT interval = !(ms >= 1.0) ? 1u : ms >= 2147483647.0 ? 0x7FFFFFFFu : UINT(ms);
    SetTimer(window(), UINT_PTR(id), interval, nullptr);
    return id;
}

void Form::kill_timer(int timer_id) {
    // Ids start at 1, so 0 can stand for no timer.
    if (timer_id != 0)
        KillTimer(window(), UINT_PTR(timer_id));
}

void Form::invalidate(Point position, Point size) {
    impl_->invalidate(position, size);
}

void Form::reset_back_buffer() {
    impl_->reset_back_buffer(size());
    invalidate({0, 0}, size());
}

bool Form::is_modifier_down(int which) const {
    int key = which == 1 ? VK_SHIFT : which == 2 ? VK_CONTROL : which == 3 ? VK_MENU : 0;
    // The high bit says the key is down; the low one is only its toggle state.
    return key != 0 && (GetKeyState(key) & 0x8000) != 0;
}

void Form::close_popups() {
    SendMessageW(window(), WM_CANCELMODE, 0, 0);
}

void Form::show_sip(bool up) {
    if (!is_smartphone())
        SHSipPreference(window(), up ? SIP_UP : SIP_DOWN);
}

// ---- menus ----

void Form::register_menu_main(Control* control) {
    if (menu_main_)
        os::gluck(u"Form::register_menu_main", u"Menu main is already exists");
    menu_main_ = control;
    menu_.invalidate();
}

void Form::unregister_menu_main(Control* control) {
    if (control != menu_main_)
        os::gluck(u"Form::unregister_menu_main", u"Menus do not match");
    menu_main_ = nullptr;
    menu_.invalidate();
}

void Form::menu_changed() {
    if (dying_ || !menu_main_ || !impl_)
        return;
    // Only a mark: window_proc asks the menu manager to rebuild after the message, so several
    // changes share one rebuild.
    impl_->menu_manager().mark_dirty(*this);
    menu_main_->invalidate();
}

} // namespace ui
