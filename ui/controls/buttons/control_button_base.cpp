/*
 * Joins pen, key and program presses into one pressed state and turns the end of that state into a
 * click. Each source has its own flag, and only a change of the joined result is reported. A click
 * runs through on_click, where the behaviour acts before the event is raised. Painting and the hit
 * test share current_state and styles_to_paint, so the pen hits the shape that is shown. An event
 * may end the button, so code that needs it afterwards first checks a weak pointer to life_.
 */
#include "ui/controls/buttons/control_button_base.h"

#include "ui/controls/alignment.h"
#include "ui/controls/buttons/control_button_impl.h"
#include "ui/controls/control_container.h"

namespace ui {

namespace {

constexpr const char16_t* kStateNames[6] = {u"Normal",      u"NormalFocus",      u"Pressed",
                                            u"Highlighted", u"HighlightedFocus", u"Disabled"};
// The state each state's defaults come from; Normal has none.
constexpr int kFallback[6] = {-1,           STYLE_NORMAL,       STYLE_NORMAL,
                              STYLE_NORMAL, STYLE_NORMAL_FOCUS, STYLE_NORMAL};

std::u16string widen(const char* text) {
    std::u16string wide;
    for (; text && *text; ++text)
        wide += char16_t(static_cast<unsigned char>(*text));
    return wide;
}

} // namespace

// Calls the non-virtual reader, since the derived parts do not exist yet. The behaviour stays null
// until a derived constructor makes one, which is why its uses here test for null.
ControlButtonBase::ControlButtonBase(ControlContainer* parent, const std::u16string& name, int kind)
    : Control(parent, name, kind) {
    read_button_properties();
}

ControlButtonBase::~ControlButtonBase() {
    // The behaviour may unregister from the form through the button: it goes while all is whole.
    behaviour_.reset();
}

void ControlButtonBase::read_properties() {
    read_common_properties();
    read_button_properties();
}

void ControlButtonBase::read_button_states(StateStyles& styles, const std::u16string& prefix) {
    for (int i = 0; i < 6; ++i) {
        // A fallback always precedes its state in the list, so it is already filled in this pass.
        // With neither focus state in the skin, HighlightedFocus takes NormalFocus, which has
        // itself taken Normal.
        const VisualStyle fallback = kFallback[i] < 0 ? VisualStyle{} : styles[kFallback[i]];
        const std::u16string name = prefix + kStateNames[i];
        VisualStyle style;
        style.picture = get_picture(name, fallback.picture);
        style.font = get_font(name, fallback.font);
        style.colour = get_color(name, fallback.colour);
        styles[i] = style;
    }
}

void ControlButtonBase::read_button_properties() {
    // Kind 2 has no skin node: code sets everything.
    if (kind_ == 2)
        return;
    border_min_ = get_point(u"BorderMin", Point{});
    // A skin that gives only BorderMin gets the same margin on the opposite sides.
    border_max_ = get_point(u"BorderMax", border_min_);
    read_button_states(styles_, u"");
    text_ = get_string(u"Text", text_);
    h_alignment_ = horizontal_alignment_by_name(get_string(u"HAlignment", u""), kAlignCenter);
    v_alignment_ = vertical_alignment_by_name(get_string(u"VAlignment", u""), kAlignVCenter);
    action_ = button_action_by_name(get_string(u"Action", u""), action_);
    // Cleared first, so that reading a skin without "Bind" drops a key bound earlier.
    bind_key_ = KEY_NONE;
    const std::u16string bind = get_string(u"Bind", u"");
    if (!bind.empty()) {
        parse_bind_key(bind, bind_key_);
        bind_style_.picture = get_picture(u"Bind", PictureRef());
        bind_style_.font = get_font(u"Bind", FontHandle());
        bind_style_.colour = get_color(u"Bind", Colour{0, 0, 0, 255});
        bind_size_ = get_point(u"BindSize", Point{});
    }
}

// ---- state ----

StateStyle ControlButtonBase::current_state() const {
    // The order is the priority: disabled hides a press, and a press hides both hover and focus. A
    // held button with the focus under the pen therefore shows Pressed.
    if (!is_enabled())
        return STYLE_DISABLED;
    if (is_pressed())
        return STYLE_PRESSED;
    if (is_hovered())
        return has_focus() ? STYLE_HIGHLIGHTED_FOCUS : STYLE_HIGHLIGHTED;
    return has_focus() ? STYLE_NORMAL_FOCUS : STYLE_NORMAL;
}

const StateStyles& ControlButtonBase::styles_to_paint() const {
    return styles_;
}

bool ControlButtonBase::binds_key(KeyCode key) {
    return key != KEY_NONE && key == bind_key_;
}

bool ControlButtonBase::wants_focus() {
    return want_focus_ && behaviour_ && behaviour_->takes_focus();
}

void ControlButtonBase::on_focus_gained() {
    invalidate();
}

// Clears only the key's flag; a pen or program press goes on holding the button. Without this an
// Enter press would stay stuck, because on_key_up ignores Enter once the focus is gone.
void ControlButtonBase::on_focus_lost(Control*) {
    change_press(key_pressed_, false);
}

void ControlButtonBase::on_visible_changed(bool visible) {
    if (behaviour_)
        behaviour_->on_visible_changed(visible);
}

void ControlButtonBase::on_enabled_changed(bool enabled) {
    if (behaviour_)
        behaviour_->on_enabled_changed(enabled);
}

void ControlButtonBase::set_text(const std::u16string& text) {
    if (text == text_)
        return;
    // Stored before the behaviour hears of it, since a menu behaviour reads the text back from the
    // button.
    text_ = text;
    if (behaviour_)
        behaviour_->on_text_changed(text_);
    invalidate();
}

// ---- painting and hit testing ----

void ControlButtonBase::paint(Canvas& canvas, Point area_position, Point area_size) {
    if (!behaviour_ || !behaviour_->drawn())
        return;
    const VisualStyle& style = styles_to_paint()[current_state()];
    style.picture.paint(canvas, position_, size_);
    Control::paint(canvas, area_position, area_size);
    if (is_enabled() && bind_key_ != KEY_NONE) {
        // The key hint sits in the top right corner: a button at x 10, 100 wide, with a hint 20
        // wide puts it at x 90. It is left out while the button is disabled.
        const Point hint_position{position_.x + size_.x - bind_size_.x, position_.y};
        bind_style_.picture.paint(canvas, hint_position, bind_size_);
        bind_style_.font.draw_text(canvas, bind_style_.colour, widen(bind_key_name(bind_key_)),
                                   hint_position, bind_size_, kAlignCenter, kAlignVCenter);
    }
    const Point text_position = position_ + border_min_;
    // The text area is what both borders leave: a width of 100 with borders of 5 and 8 gives 87,
    // starting 5 from the left.
    const Point text_size{size_.x - border_min_.x - border_max_.x,
                          size_.y - border_min_.y - border_max_.y};
    style.font.draw_text(canvas, style.colour, text_, text_position, text_size, h_alignment_,
                         v_alignment_);
}

bool ControlButtonBase::hit_test(Point point) {
    if (!behaviour_ || !behaviour_->drawn() || !Control::hit_test(point))
        return false;
    // A state without a bitmap is hit anywhere in the rectangle.
    const PictureRef& picture = styles_to_paint()[current_state()].picture;
    return !picture.bitmap() || !picture.is_transparent_at(point, position_, size_);
}

// ---- pressing and clicking ----

bool ControlButtonBase::change_press(bool& flag, bool value) {
    // Compares the joined state, not the flag: a pen press during a key press changes nothing and
    // raises no notice, and the first release of the two does not count as the end. After the
    // notice only locals are read, as the button may be gone.
    const bool before = is_pressed();
    flag = value;
    const bool after = is_pressed();
    invalidate();
    if (before != after)
        on_pressed_changed(after); // may end this button
    return before && !after;
}

void ControlButtonBase::on_pressed_changed(bool) {
    on_state_changed(this);
}

void ControlButtonBase::on_pen_enter() {
    invalidate();
}

void ControlButtonBase::on_pen_leave(Control*) {
    invalidate();
}

void ControlButtonBase::on_pen_move(Point point) {
    if (behaviour_)
        behaviour_->on_pen_move(point, false);
}

void ControlButtonBase::on_pen_down(Point point, bool double_tap) {
    std::weak_ptr<char> alive = life_;
    change_press(pen_pressed_, true);
    if (!alive.expired() && behaviour_)
        behaviour_->on_pen_down(point, double_tap);
}

void ControlButtonBase::on_pen_up(Point point, bool double_tap) {
    const bool before = is_pressed();
    // Done by hand instead of through change_press, because the click must be decided between the
    // release and its notice. With the flag already cleared, the hit test below uses the picture
    // of the released state, not the pressed one.
    pen_pressed_ = false;
    const bool released = before && !is_pressed();
    if (behaviour_)
        behaviour_->on_pen_up(point, double_tap);
    // Released elsewhere: no click. Decided before the owner hears of the release.
    const bool clicks = released && hit_test(point) && is_enabled();
    invalidate();
    std::weak_ptr<char> alive = life_;
    if (released)
        on_pressed_changed(false);
    if (clicks && !alive.expired())
        on_click(PenClick{double_tap, point});
}

bool ControlButtonBase::on_key_down(KeyCode key) {
    // Enter counts only with the focus, the bound key without it too. A repeated key down finds
    // the flag already set and gives no second notice.
    if (!((has_focus() && key == KEY_ENTER) || binds_key(key)))
        return false;
    change_press(key_pressed_, true);
    return true;
}

bool ControlButtonBase::on_key_up(KeyCode key) {
    if (!((has_focus() && key == KEY_ENTER) || binds_key(key)))
        return false;
    std::weak_ptr<char> alive = life_;
    if (change_press(key_pressed_, false) && !alive.expired())
        click(); // may end this button
    return true;
}

void ControlButtonBase::set_pressed(bool pressed) {
    std::weak_ptr<char> alive = life_;
    // Releasing a button that was not pressed ends no press, so it does not click.
    if (change_press(program_pressed_, pressed) && !alive.expired())
        click();
}

void ControlButtonBase::click() {
    // Key, program and command clicks meet here and report a single tap at the centre: position
    // (10, 20) and size (100, 40) give (60, 40).
    if (is_enabled())
        on_click(PenClick{false, position_ + ControlContainer::divide_point(size_, 2.0)});
}

void ControlButtonBase::on_click(const PenClick& click) {
    if (behaviour_)
        behaviour_->click(click);
    on_clicked(this, click);
}

bool ControlButtonBase::on_command(const std::u16string& command) {
    if (command != name_)
        return false;
    // A matching command counts as handled even when the button is disabled and the click does
    // nothing.
    click();
    return true;
}

} // namespace ui
