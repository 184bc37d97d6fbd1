/*
 * Turns a skin described in memory into a live form, and supplies the controls and panels that
 * record what happens to them. Tests fill source through template_form and add; build_form then
 * compiles it, writes it below root, loads it as properties and creates the form, so elements
 * added later are not in that form's skin. probe and panel attach controls to the form or to a
 * panel's container afterwards. Their calls and events end up in the one shared journal, in the
 * order they happen. Time and modifier keys are driven through the platform's test hooks, each
 * followed by a pump that dispatches the resulting messages.
 */
#include "tests/ui/controls/control_fixture.h"

#include "foundation/text.h"

#include <algorithm>

namespace controls_test {

namespace {

// Must name the same file that build_form writes below the root.
const std::u16string kSkinPath = u"\\skins\\default\\default.skin";

std::string point_text(Point p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

} // namespace

std::string narrow(const std::u16string& text) {
    return liba::narrow(text);
}

std::string Journal::take() {
    std::string all;
    for (const std::string& line : lines_)
        all += (all.empty() ? "" : " | ") + line;
    lines_.clear();
    return all;
}

// ---- the probe ----

ProbeBase::ProbeBase(ControlContainer* parent, const std::u16string& name, int kind,
                     Journal* journal)
    : Control(parent, name, kind), probe_journal(journal) {
    // The container laid the control out before this part existed.
    apply_rect();
}

// A control without a name is written under its element name. probe_journal is separate from
// Recording's journal field; when it is null, these lines are dropped.
void ProbeBase::write(const std::string& what) {
    if (probe_journal)
        probe_journal->add(narrow(name().empty() ? element_name() : name()) + "." + what);
}

void ProbeBase::on_focus_gained() {
    write("focus_gained");
    Control::on_focus_gained();
}
void ProbeBase::on_focus_lost(Control* next) {
    write("focus_lost" + (next ? " " + narrow(next->name()) : std::string()));
    Control::on_focus_lost(next);
}
void ProbeBase::on_visible_changed(bool visible) {
    write(std::string("visible_changed ") + (visible ? "1" : "0"));
}
void ProbeBase::on_enabled_changed(bool enabled) {
    write(std::string("enabled_changed ") + (enabled ? "1" : "0"));
}
void ProbeBase::on_pen_enter() {
    write("enter");
}
void ProbeBase::on_pen_move(Point point) {
    write("move " + point_text(point));
}
void ProbeBase::on_pen_leave(Control* next) {
    write("leave" + (next ? " " + narrow(next->name()) : std::string()));
}
void ProbeBase::on_pen_down(Point point, bool double_tap) {
    write("down0 " + point_text(point) + (double_tap ? " double" : ""));
}
// The click follows the up0 line and is raised only when the point still hits the control.
// on_clicked is virtual, so the call passes through Recording, is journaled and starts the climb.
void ProbeBase::on_pen_up(Point point, bool double_tap) {
    write("up0 " + point_text(point));
    if (clicks && hit_test(point))
        on_clicked(this, PenClick{double_tap, point});
}
void ProbeBase::on_hold_down(Point point, bool) {
    write("down2 " + point_text(point));
}
void ProbeBase::on_hold_up(Point point, bool) {
    write("up2 " + point_text(point));
}
void ProbeBase::on_button1_down(Point point, bool) {
    write("down1 " + point_text(point));
}
void ProbeBase::on_button1_up(Point point, bool) {
    write("up1 " + point_text(point));
}
void ProbeBase::on_drag(Point point, bool) {
    write("drag " + point_text(point));
}
bool ProbeBase::on_char(const std::u16string& text) {
    write("char {" + narrow(text) + "}");
    return answers_keys;
}
bool ProbeBase::on_key_down(KeyCode key) {
    write("key_down " + std::to_string(key));
    // The answer is then whatever the command's climb returns, and answers_keys is not consulted.
    if (commands_on_key)
        return on_command(u"key");
    return answers_keys;
}
bool ProbeBase::on_key_up(KeyCode key) {
    write("key_up " + std::to_string(key));
    return answers_keys;
}
void ProbeBase::on_timer(int) {
    ++timers_heard;
    write("timer");
    if (commands_on_timer)
        on_command(u"timer");
}
void ProbeBase::paint(ui::Canvas& canvas, Point area_position, Point area_size) {
    write("paint");
    Control::paint(canvas, area_position, area_size);
}
// Counted but not written, so layout passes add no lines to an expected path.
void ProbeBase::set_rect(Point position, Point size) {
    ++rects_heard;
    Control::set_rect(position, size);
}

// ---- the panel ----

PanelBase::PanelBase(ControlContainer* parent, const std::u16string& name,
                     const std::u16string& templ)
    : Control(parent, name, 0), inner_(std::make_unique<ControlContainer>(
                                    form(), properties(), templ, templ.empty() ? 2 : 0, this)) {
    // The container laid the panel out before it had children to anchor.
    apply_rect();
}

PanelBase::~PanelBase() = default;

// Taking the focus makes the panel ask the next level up in turn, which is how a request from a
// deep child reaches the form.
bool PanelBase::on_focus_request() {
    take_focus();
    return true;
}

// Activating the inner container carries the focus state down to the children; on_focus_lost
// undoes it.
void PanelBase::on_focus_gained() {
    invalidate();
    inner_->set_active(true);
}

void PanelBase::on_focus_lost(Control*) {
    inner_->set_active(false);
    invalidate();
}

void PanelBase::on_visible_changed(bool visible) {
    inner_->set_visible(visible);
}

void PanelBase::on_enabled_changed(bool enabled) {
    inner_->set_enabled(enabled);
}

// The children are painted first, so whatever Control::paint draws lands over them.
void PanelBase::paint(ui::Canvas& canvas, Point area_position, Point area_size) {
    inner_->paint(canvas, area_position, area_size);
    Control::paint(canvas, area_position, area_size);
}

// As over an opaque background.
bool PanelBase::hit_test(Point point) {
    return inner_->child_hit(point) || Control::hit_test(point);
}

void PanelBase::on_timer_message(int id) {
    Control::on_timer_message(id);
    inner_->on_timer_message(id);
}

void PanelBase::set_rect(Point position, Point size) {
    Control::set_rect(position, size);
    inner_->on_size(position, size);
}

// Each axis takes the larger value on its own: a design size of 100 x 100 with children needing
// 120 x 40 gives 120 x 100.
Point PanelBase::layout_size() {
    Point inner = inner_->minimum_size();
    return {std::max(design_size().x, inner.x), std::max(design_size().y, inner.y)};
}

// ---- the skin and the fixture ----

skin_tools::Element element(const std::u16string& name) {
    skin_tools::Element e;
    e.name = name;
    return e;
}

skin_tools::Element placed(const std::u16string& name, Point position, Point size) {
    skin_tools::Element e = element(name);
    // Skin points are 16-bit, so coordinates and sizes have to fit that range to survive the
    // casts.
    e.points = {{u"Position", {std::int16_t(position.x), std::int16_t(position.y)}},
                {u"Size", {std::int16_t(size.x), std::int16_t(size.y)}}};
    return e;
}

void ControlFixture::SetUp() {
    PlatformTest_UseTestClock(1000);
    source.name = u"Talkmesh_1.0";
    source.resolutions = {{240, 320}};
    template_form(u"FormTest");
}

void ControlFixture::TearDown() {
    // The form goes before the owner and the properties it was given pointers to. The pump deals
    // with messages still queued while the properties exist.
    form.reset();
    owner.reset();
    pump();
    // Releases modifiers that a test may have left pressed, so that they do not carry over into
    // the next one.
    for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
        key(vk, false);
    pump();
    properties.reset();
    PlatformTest_UseRealClock();
}

skin_tools::Form& ControlFixture::template_form(const std::u16string& name, Point size) {
    // An existing form keeps its size, and the size argument is ignored. The returned reference
    // points into a vector, so it is good only until another form is added.
    for (skin_tools::Form& f : source.forms)
        if (f.name == name)
            return f;
    skin_tools::Form f;
    f.name = name;
    f.points.push_back({u"Size", {std::int16_t(size.x), std::int16_t(size.y)}});
    source.forms.push_back(f);
    return source.forms.back();
}

skin_tools::Element& ControlFixture::add(const skin_tools::Element& control,
                                         const std::u16string& form_name) {
    skin_tools::Form& f = template_form(form_name);
    f.controls.push_back(control);
    return f.controls.back();
}

void ControlFixture::build_form(bool with_owner) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // A failed compile returns from here, before any form is made.
    ASSERT_TRUE(skin_tools::compile_skin(source, bytes, error)) << error;
    root.write("\\skins\\default\\default.skin", bytes);
    properties = std::make_unique<ui::Properties>(kSkinPath, Point{240, 320}, Point{240, 320});
    if (with_owner) {
        owner = std::make_unique<Owner>();
        owner->label = "owner";
        owner->journal = &journal;
    }
    form = std::make_unique<TestForm>(properties.get(), u"FormTest", owner.get());
    // Set after construction, so anything raised while the form is being built goes unwritten;
    // events from on_size below are recorded.
    form->label = "form";
    form->journal = &journal;
    form->on_size({0, 0}, {240, 320});
}

std::unique_ptr<Probe> ControlFixture::probe(const std::u16string& name, ControlContainer* parent) {
    // The journal is handed over twice: the constructor argument serves the calls ProbeBase
    // writes, the journal field set below serves the events Recording writes.
    auto p = std::make_unique<Probe>(parent ? parent : form.get(), name, 0, &journal);
    p->label = narrow(name);
    p->journal = &journal;
    return p;
}

std::unique_ptr<Panel> ControlFixture::panel(const std::u16string& name,
                                             const std::u16string& templ,
                                             ControlContainer* parent) {
    auto p = std::make_unique<Panel>(parent ? parent : form.get(), name, templ);
    p->label = narrow(name);
    p->journal = &journal;
    return p;
}

void ControlFixture::pump_messages() {
    MSG m;
    // Runs until the queue is empty, so messages posted by a handler, and the character messages
    // that TranslateMessage adds, are dispatched in the same call.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// Needs build_form first, as properties is null until then.
void ControlFixture::use_language(const std::string& lines) {
    root.write("\\lang.lng", std::vector<std::uint8_t>(lines.begin(), lines.end()));
    ASSERT_TRUE(properties->load_language(u"\\lang.lng"));
}

void ControlFixture::advance(DWORD ms) {
    // The clock moves first, so that timers now due are heard in the pump that follows.
    PlatformTest_AdvanceClock(ms);
    pump();
}

void ControlFixture::key(UINT virtual_key, bool down) {
    PlatformTest_Key(virtual_key, down ? TRUE : FALSE);
    pump();
}

} // namespace controls_test
