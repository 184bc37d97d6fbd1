/*
 * Routes a window's pen, key, character, timer and paint traffic to a list of child controls, and
 * decides which child has the focus, the hover and the pen. The list is kept in ascending z-order:
 * painting walks it forward and hit testing backward, so the child drawn last is hit first. Pen
 * input finds a child by position or goes to the current holder; keys go to the focused child
 * first, then to children that bind them. Child handlers may remove children or delete the
 * container, so loops walk a copy of the list, confirm membership before each call, and many also
 * watch a weak pointer to life_.
 */
#include "ui/controls/control_container.h"

#include "ui/controls/anchor.h"
#include "ui/controls/auto_control.h"
#include "ui/controls/control.h"
#include "ui/controls/pen_buttons.h"
#include "ui/draw/cursor.h"
#include "ui/forms/form.h"
#include "ui/skin/platform_kind.h"
#include "ui/skin/properties.h"

#include <algorithm>

namespace ui {

ControlContainer::ControlContainer(Form* form, Properties* properties, const std::u16string& name,
                                   int kind, ControlEvents* owner)
    : kind_(kind), properties_(properties), template_name_(kind == 1 ? std::u16string() : name),
      element_name_(kind == 1 ? name : std::u16string()), owner_(owner), form_(form) {
    // Kinds 1 and 2 get nothing from this call and keep the default design size. The actual size
    // starts equal to the design size, so children joining before the first on_size are laid out
    // against an unstretched container.
    read_size();
    size_ = design_size_;
}

ControlContainer::ControlContainer(Properties* properties, const std::u16string& name,
                                   ControlEvents* owner)
    : ControlContainer(nullptr, properties, name, 0, owner) {
    own_form_ = true;
}

ControlContainer::~ControlContainer() {
    let_go_of_children();
}

void ControlContainer::let_go_of_children() {
    // Goes first, so that a loop further up the call stack sees its weak pointer expired as soon
    // as the handler returns. A second run, from the destructor after a form has already called
    // this, finds both lists empty and does nothing more.
    life_.reset();
    dying_ = true;
    delete_auto_children();
    // Children that outlive the container must not call back into it; their timers stop here, as
    // they would on leaving.
    for (Control* child : children_) {
        stop_timer(child);
        child->parent_ = nullptr;
    }
    children_.clear();
    focused_ = hovered_ = captured_ = nullptr;
}

Form* ControlContainer::form() const {
    // The downcast relies on own_form_ being set only by the protected constructor, where the
    // object itself is the form.
    if (own_form_)
        return static_cast<Form*>(const_cast<ControlContainer*>(this));
    return form_;
}

void ControlContainer::stop_timer(Control* child) {
    // A form being destroyed is no form any more; its window's timers end with the window.
    if (own_form_ && dying_)
        child->timer_id_ = 0;
    else
        child->kill_timer();
}

ControlEvents* ControlContainer::event_target() const {
    return owner_;
}

// ---- focus ----

void ControlContainer::set_focused_child(Control* child) {
    if (child == focused_)
        return;
    Control* old = focused_;
    // The new child is stored before anyone is told, so has_focus already gives the new answer
    // inside on_focus_lost. While the container is inactive the choice is only recorded, and
    // set_active announces it later.
    focused_ = child;
    if (active_ && old)
        old->on_focus_lost(child);
    // The loser's handler may have moved the focus again or removed the child, in which case
    // focused_ no longer matches and the child must not be called.
    if (active_ && child && focused_ == child)
        child->on_focus_gained();
}

bool ControlContainer::has_focus(const Control* child) const {
    return active_ && child && child == focused_;
}

void ControlContainer::set_active(bool active) {
    if (active == active_)
        return;
    if (!active) {
        // Cleared before the call, so the child losing the focus already gets false from
        // has_focus. focused_ itself is kept, and the next activation returns to the same child.
        active_ = false;
        if (focused_)
            focused_->on_focus_lost(nullptr);
        return;
    }
    // The first candidate is chosen while still inactive, so it hears of the focus once.
    if (!focused_)
        move_focus(true);
    active_ = true;
    if (focused_)
        focused_->on_focus_gained();
}

bool ControlContainer::move_focus(bool forward) {
    std::vector<Control*> candidates;
    for (Control* child : children_)
        if (child->wants_focus() && child->is_visible() && child->is_enabled())
            candidates.push_back(child);
    // Equal tab orders keep their order in the child list, which is bottom to top.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Control* a, const Control* b) {
        return a->tab_order() < b->tab_order();
    });

    auto focus = [this](Control* candidate) {
        set_focused_child(candidate);
        // A panel reached by a move starts again at its own first candidate when it has none.
        if (ControlContainer* inner = candidate->container(); inner && focused_ == candidate) {
            // Switching off first matters: set_active(true) returns at once on an already active
            // container and would choose no child. A panel that still remembers a focused child
            // returns to that one.
            inner->set_active(false);
            inner->set_active(true);
        }
        return true;
    };

    if (candidates.empty()) {
        set_focused_child(nullptr);
        return false;
    }
    auto at = std::find(candidates.begin(), candidates.end(), focused_);
    // Nothing is focused yet, or the focused child has since been hidden, disabled or stopped
    // wanting the focus. The move then starts from the end it would enter by.
    if (at == candidates.end())
        return focus(forward ? candidates.front() : candidates.back());
    // A focused panel moves inside itself first. Only when its container answers false, having
    // cleared its own focus, does the move go on to the panel's neighbour here.
    if (ControlContainer* inner = focused_->container(); inner && inner->move_focus(forward))
        return true;
    if (forward && at + 1 != candidates.end())
        return focus(*(at + 1));
    if (!forward && at != candidates.begin())
        return focus(*(at - 1));
    // With candidates A, B, C and the focus on C, a forward move in a panel clears the focus and
    // reports false, while a form goes round to A.
    if (!is_form()) {
        set_focused_child(nullptr);
        return false;
    }
    return focus(forward ? candidates.front() : candidates.back());
}

// ---- painting and layout ----

void ControlContainer::paint(Canvas& canvas, Point area_position, Point area_size) {
    // Indexing with a fresh size check on each pass keeps the loop valid if a child's paint
    // changes the list. The overlap test excludes touching edges: a child at x 0 with width 100 is
    // skipped for an area starting at x 100.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Control* child = children_[i];
        Point p = child->position(), s = child->size();
        if (child->is_visible() && p.x < area_position.x + area_size.x &&
            p.y < area_position.y + area_size.y && p.x + s.x > area_position.x &&
            p.y + s.y > area_position.y)
            child->paint(canvas, area_position, area_size);
    }
}

void ControlContainer::lay_out(Control* child) {
    Point design_position = child->design_position(), design_size = child->design_size();
    AxisPlacement x = anchor_axis(child->anchor_x(), position_.x, size_.x, design_size_.x,
                                  design_position.x, design_size.x);
    AxisPlacement y = anchor_axis(child->anchor_y(), position_.y, size_.y, design_size_.y,
                                  design_position.y, design_size.y);
    child->set_rect({x.position, y.position}, {x.extent, y.extent});
}

void ControlContainer::on_size(Point position, Point size) {
    position_ = position;
    size_ = size;
    // Last to first; a subclass's set_rect may add or remove children, so the walk uses a copy.
    std::vector<Control*> children = children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (has_child(*it))
            lay_out(*it);
}

void ControlContainer::place(Point position, Point size) {
    position_ = position;
    size_ = size;
}

void ControlContainer::relayout() {
    // Goes through the virtual on_size, so a subclass's override runs as well.
    on_size(position_, size_);
}

Point ControlContainer::minimum_size() {
    Point size = design_size_;
    for (Control* child : children_) {
        // Only a child stretched on this axis can raise the minimum. With a design width of 240
        // and a child designed 200 wide whose layout size is 230, the result is 240 + 230 - 200 =
        // 270. The largest such demand wins, and the result never falls below the design size.
        if (child->anchor_x() == BOTH_SIDE)
            size.x =
                std::max(size.x, design_size_.x + child->layout_size().x - child->design_size().x);
        if (child->anchor_y() == BOTH_SIDE)
            size.y =
                std::max(size.y, design_size_.y + child->layout_size().y - child->design_size().y);
    }
    return size;
}

Point ControlContainer::divide_point(Point point, double divisor) {
    // The conversion drops the fraction towards zero: 7 divided by 2.0 gives 3, and -7 gives -3.
    // The divisor must not be zero.
    return {int(double(point.x) / divisor), int(double(point.y) / divisor)};
}

void ControlContainer::read_size() {
    if (kind_ == 2 || template_name_.empty() || !properties_)
        return;
    design_size_ = properties_->get_form_point(template_name_, u"Size", Point{});
    // The size just read serves as the fallback, so a template without SizeNoButtons keeps its
    // Size on a smartphone too.
    if (is_smartphone())
        design_size_ = properties_->get_form_point(template_name_, u"SizeNoButtons", design_size_);
}

int ControlContainer::get_form_int(const std::u16string& property, int fallback) const {
    return properties_ ? properties_->get_form_int(template_name_, property, fallback) : fallback;
}

Point ControlContainer::get_form_point(const std::u16string& property, Point fallback) const {
    return properties_ ? properties_->get_form_point(template_name_, property, fallback) : fallback;
}

PictureRef ControlContainer::get_form_picture(const std::u16string& property,
                                              const PictureRef& fallback) const {
    return properties_ ? properties_->get_form_picture(template_name_, property, fallback)
                       : fallback;
}

// ---- children ----

void ControlContainer::add_child(Control* child) {
    // Inserts before the first child whose z-order is equal or higher: adding 1 to 0, 1, 1, 2 puts
    // it at index 1. The list must already be sorted for this to hold.
    auto at = std::find_if(children_.begin(), children_.end(),
                           [child](const Control* c) { return c->z_order() >= child->z_order(); });
    children_.insert(at, child);
    lay_out(child);
}

void ControlContainer::remove_child(Control* child) {
    if (focused_ == child)
        focused_ = nullptr;
    if (hovered_ == child)
        hovered_ = nullptr;
    if (captured_ == child) {
        captured_ = nullptr;
        // The buttons are forgotten along with the holder, so a later press starts with none held,
        // and releases still to come find no holder and are dropped.
        held_ = {};
    }
    stop_timer(child);
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void ControlContainer::sort_by_z_order() {
    std::stable_sort(children_.begin(), children_.end(), [](const Control* a, const Control* b) {
        return a->z_order() < b->z_order();
    });
}

bool ControlContainer::has_child(const Control* child) const {
    return std::find(children_.begin(), children_.end(), child) != children_.end();
}

void ControlContainer::create_auto_children() {
    if (kind_ == 2 || template_name_.empty() || !properties_)
        return;
    int count = properties_->auto_control_count(template_name_);
    for (int i = 0; i < count; ++i) {
        auto [name, class_name] = properties_->auto_control(template_name_, i);
        if (Control* control = create_auto_control(class_name, this, name, 0)) {
            // move_focus and pen_down both ask wants_focus before giving a child the focus. The
            // list filled below records ownership, for delete_auto_children.
            control->set_want_focus(false);
            auto_children_.push_back(control);
        }
    }
}

void ControlContainer::delete_auto_children() {
    while (!auto_children_.empty()) {
        Control* last = auto_children_.back();
        // Taken off the list before the delete, so the list never holds a pointer to a control
        // whose destructor is running.
        auto_children_.pop_back();
        delete last;
    }
}

void ControlContainer::reload_from_skin() {
    // The order matters: the new design size must be in place before the automatic children are
    // created, because joining lays them out against it. Sorting comes last, since reading the
    // properties may change z-orders.
    delete_auto_children();
    read_size();
    create_auto_children();
    std::vector<Control*> children = children_;
    for (Control* child : children)
        if (has_child(child))
            child->read_properties();
    sort_by_z_order();
}

// ---- visibility and enabled state ----

void ControlContainer::set_visible(bool visible) {
    if (visible == visible_)
        return;
    // Stored before the children are told, because a child's visibility depends on the container's
    // flag as well as its own.
    visible_ = visible;
    std::weak_ptr<char> alive = life_;
    std::vector<Control*> children = children_;
    for (Control* child : children) {
        // Must come before has_child, which reads this object's members.
        if (alive.expired())
            return;
        if (has_child(child))
            child->refresh_visible();
    }
}

void ControlContainer::set_enabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    std::weak_ptr<char> alive = life_;
    if (!enabled) {
        set_hovered(nullptr);
        if (Control* holder = captured_) {
            // The holder hears every release, and is free of the pen before it does.
            captured_ = nullptr;
            held_ = {};
            // All three releases are sent, including those of buttons that were not down. The loop
            // stops as soon as a handler deletes the container or removes the holder.
            for (int button = 0; button < kPenButtons; ++button) {
                (holder->*kControlPenUp[button])(pen_point_, false);
                if (alive.expired() || !has_child(holder))
                    break;
            }
        }
    }
    std::vector<Control*> children = children_;
    for (Control* child : children) {
        if (alive.expired())
            return;
        if (has_child(child))
            child->refresh_enabled();
    }
}

// ---- pen ----

Control* ControlContainer::child_at(Point point) const {
    // Disabled children are returned too; on_mouse_move and pen_down test for them, so a disabled
    // child still covers what lies below it.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if ((*it)->is_visible() && (*it)->hit_test(point))
            return *it;
    return nullptr;
}

bool ControlContainer::child_wanting_gestures(Point point) {
    Control* child = child_at(point);
    return child && child->gestures(point);
}

bool ControlContainer::child_hit(Point point) {
    return child_at(point) != nullptr;
}

bool ControlContainer::focused_take_native_focus() {
    return focused_ && focused_->take_native_focus();
}

void ControlContainer::set_hovered(Control* child) {
    if (child != hovered_) {
        Control* old = hovered_;
        hovered_ = child;
        if (old)
            old->on_pen_leave(child);
        // The leave handler may have changed the hover or removed the child, so the entry is
        // announced only if it still stands.
        if (child && hovered_ == child)
            child->on_pen_enter();
    }
    // Runs even when the hovered child is unchanged, so a cursor that differs between calls is
    // picked up on the next move.
    set_cursor(hovered_ ? hovered_->cursor() : Cursor());
}

void ControlContainer::on_mouse_move(Point point) {
    pen_point_ = point;
    // The holder gets the moves even when the pen is outside its rectangle, and the hover does not
    // change meanwhile.
    if (captured_) {
        captured_->on_pen_move(point);
        return;
    }
    Control* child = child_at(point);
    if (!child || !child->is_enabled()) {
        set_hovered(nullptr);
        return;
    }
    set_hovered(child);
    if (hovered_ == child)
        child->on_pen_move(point);
}

void ControlContainer::on_pen_leave() {
    // During a hold the hover stays with the holder; the last release ends it in pen_up.
    if (!captured_)
        set_hovered(nullptr);
}

void ControlContainer::pen_down(int button, Point point, bool flag) {
    pen_point_ = point;
    if (!captured_) {
        Control* child = child_at(point);
        if (child && !child->is_enabled()) {
            // A press on a disabled child is swallowed; what lies below it is not tried.
            set_hovered(nullptr);
            return;
        }
        if (child) {
            set_hovered(child);
            // The enter and leave handlers called by set_hovered may have removed the child.
            if (!has_child(child))
                return;
            // Captured before the focus changes: if a focus handler removes the child,
            // remove_child clears captured_ and the test below ends the press.
            captured_ = child;
            if (child->wants_focus())
                set_focused_child(child);
        }
    }
    if (!captured_)
        return;
    // The holder may go (or take the container with it) while it handles the press.
    held_[std::size_t(button)] = true;
    (captured_->*kControlPenDown[button])(point, flag);
}

void ControlContainer::pen_up(int button, Point point, bool flag) {
    pen_point_ = point;
    Control* holder = captured_;
    if (!holder)
        return;
    held_[std::size_t(button)] = false;
    // With buttons 0 and 2 down, releasing 0 leaves held_[2] set and the holder in place;
    // releasing 2 then frees the pen. The holder is cleared before its handler runs, so that
    // handler already finds the pen free.
    bool released = !held_[0] && !held_[1] && !held_[2];
    if (released)
        captured_ = nullptr;
    // Taken before the call, since afterwards life_ may no longer exist. The test after the call
    // checks it before touching any member, and compares the holder by address only.
    std::weak_ptr<char> alive = life_;
    (holder->*kControlPenUp[button])(point, flag);
    // A touch screen sends no moves once the stylus has left it: nothing else would end the
    // hover. The release may have deleted the holder or this container.
    if (released && !alive.expired() && !captured_ && hovered_ == holder)
        set_hovered(nullptr);
}

void ControlContainer::on_pen_down(Point point, bool double_tap) {
    pen_down(0, point, double_tap);
}
void ControlContainer::on_pen_up(Point point, bool double_tap) {
    pen_up(0, point, double_tap);
}
void ControlContainer::on_button1_down(Point point, bool flag) {
    pen_down(1, point, flag);
}
void ControlContainer::on_button1_up(Point point, bool flag) {
    pen_up(1, point, flag);
}
void ControlContainer::on_hold_down(Point point, bool flag) {
    pen_down(2, point, flag);
}
void ControlContainer::on_hold_up(Point point, bool flag) {
    pen_up(2, point, flag);
}

void ControlContainer::on_drag(Point point, bool flag) {
    // Leaves focus, hover and hold as they are.
    Control* target = captured_ ? captured_ : child_at(point);
    if (target)
        target->on_drag(point, flag);
}

// ---- keys, characters and timers ----

bool ControlContainer::on_char(const std::u16string& text) {
    return focused_ && focused_->on_char(text);
}

bool ControlContainer::on_key_down(KeyCode key) {
    std::weak_ptr<char> alive = life_;
    if (focused_ && focused_->on_key_down(key))
        return true;
    // The focused child may have deleted the container and still answered false.
    if (alive.expired())
        return false;
    if (is_form()) {
        Form* f = form();
        // Shift (1) reverses the direction. With Ctrl (2) or Alt (3) down, Tab is no focus move
        // and goes on to the children that bind it.
        if (key == KEY_TAB && !f->is_modifier_down(2) && !f->is_modifier_down(3))
            return move_focus(!f->is_modifier_down(1));
        if (key == KEY_DOWN)
            return move_focus(true);
        if (key == KEY_UP)
            return move_focus(false);
    }
    std::vector<Control*> children = children_;
    for (Control* child : children) {
        if (alive.expired())
            return false;
        // Reached only when the focused child declined the key and it was no focus move. The first
        // child in list order, lowest z-order first, that binds and handles the key ends the
        // search.
        if (has_child(child) && child->is_visible() && child->is_enabled() &&
            child->binds_key(key) && child->on_key_down(key))
            return true;
    }
    return false;
}

bool ControlContainer::on_key_up(KeyCode key) {
    std::weak_ptr<char> alive = life_;
    if (focused_ && focused_->on_key_up(key))
        return true;
    std::vector<Control*> children = children_;
    for (Control* child : children) {
        if (alive.expired())
            return false;
        if (has_child(child) && child->is_visible() && child->is_enabled() &&
            child->binds_key(key) && child->on_key_up(key))
            return true;
    }
    return false;
}

void ControlContainer::on_timer_message(int timer_id) {
    std::weak_ptr<char> alive = life_;
    std::vector<Control*> children = children_;
    for (Control* child : children) {
        if (alive.expired())
            return;
        // Hidden and disabled children are told as well, so their timers keep working.
        if (has_child(child))
            child->on_timer_message(timer_id);
    }
}

} // namespace ui
