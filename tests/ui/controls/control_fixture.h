#pragma once
// Controls on a form that exists only for tests: a skin compiled into a private device root, a
// form with a real window of the in-process window engine on the test clock, and controls and
// panels that write what they are told into one journal.
#include "platform/message.h"
#include "platform/test_hooks.h"
#include "platform/window.h"
#include "platform/window_test_hooks.h"
#include "tests/ui/draw/paint_fixture.h"
#include "tools/skin/skin_source.h"
#include "ui/controls/control.h"
#include "ui/controls/control_container.h"
#include "ui/controls/lists/grid_events.h"
#include "ui/forms/form.h"
#include "ui/skin/properties.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace controls_test {

using ui::Control;
using ui::ControlContainer;
using ui::ControlEvents;
using ui::KeyCode;
using ui::PenClick;
using ui::Point;

std::string narrow(const std::u16string& text);

// What the objects under test were told, one line per call.
class Journal {
public:
    void add(const std::string& line) { lines_.push_back(line); }
    // The lines since the last take, joined by " | ".
    std::string take();
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

// Writes every event it receives as "<label>.<event> <sender>", then answers it: handled (true,
// the climb stops) when the label is in `handles`, else the class's own way.
template <class Base>
class Recording : public Base {
public:
    using Base::Base;

    std::string label;
    Journal* journal = nullptr;
    std::vector<std::string> handles;
    // Runs after the event is written, before it is answered (a handler that deletes things).
    std::function<void(const std::string& event)> during;

    bool on_clicked(Control* s, const PenClick& c) override {
        return seen("clicked", s) || Base::on_clicked(s, c);
    }
    bool on_event1(Control* s, int v) override {
        return seen("event1", s) || Base::on_event1(s, v);
    }
    bool on_cell_click(Control* s, const ui::GridCellEvent& c) override {
        return seen("cell_click", s) || Base::on_cell_click(s, c);
    }
    bool on_event3(Control* s, int v) override {
        return seen("event3", s) || Base::on_event3(s, v);
    }
    bool on_event5(Control* s, int v) override {
        return seen("event5", s) || Base::on_event5(s, v);
    }
    bool on_event6(Control* s, int v) override {
        return seen("event6", s) || Base::on_event6(s, v);
    }
    bool on_event7(Control* s, int v) override {
        return seen("event7", s) || Base::on_event7(s, v);
    }
    bool on_event8(Control* s, int v) override {
        return seen("event8", s) || Base::on_event8(s, v);
    }
    bool on_event10(Control* s, int v) override {
        return seen("event10", s) || Base::on_event10(s, v);
    }
    bool on_event11(Control* s, int v) override {
        return seen("event11", s) || Base::on_event11(s, v);
    }
    bool on_cell_edited(Control* s, int column, int row) override {
        return seen("cell_edited", s) || Base::on_cell_edited(s, column, row);
    }
    bool on_scroll(Control* s) override { return seen("scroll", s) || Base::on_scroll(s); }
    bool on_command(const std::u16string& c) override {
        return seen("command " + narrow(c), nullptr) || Base::on_command(c);
    }
    bool on_track(Control* s, double v) override {
        return seen("track", s) || Base::on_track(s, v);
    }
    bool on_state_changed(Control* s) override {
        return seen("state_changed", s) || Base::on_state_changed(s);
    }
    bool on_text_changed(Control* s) override {
        return seen("text_changed", s) || Base::on_text_changed(s);
    }
    bool on_changed(Control* s) override { return seen("changed", s) || Base::on_changed(s); }
    bool on_highlight_changed(Control* s) override {
        return seen("highlight_changed", s) || Base::on_highlight_changed(s);
    }
    bool on_focus_request() override {
        return seen("focus_request", nullptr) || Base::on_focus_request();
    }
    bool on_dropdown(Control* s) override { return seen("dropdown", s) || Base::on_dropdown(s); }

private:
    // True when this object handles the event.
    bool seen(const std::string& event, Control* sender) {
        if (journal)
            journal->add(label + "." + event + (sender ? " " + narrow(sender->name()) : ""));
        bool handled = false;
        for (const std::string& h : handles)
            handled = handled || h == event;
        if (during)
            during(event); // may delete this: nothing of it is used afterwards
        return handled;
    }
};

// A top-level owner of a form: hears what the form passes on.
class OwnerBase : public ControlEvents {
protected:
    ControlEvents* event_target() const override { return nullptr; }
};
using Owner = Recording<OwnerBase>;

// A form for tests on a real window; what it is asked to repaint and the timers it hears are kept.
class TestFormBase : public ui::Form {
public:
    TestFormBase(ui::Properties* properties, const std::u16string& name, ControlEvents* owner)
        : Form(nullptr, properties, name, owner) {}

    void invalidate(Point position, Point size) override {
        invalid.push_back({position, size});
        Form::invalidate(position, size);
    }

    void on_timer_message(int timer_id) override {
        timer_messages.push_back(timer_id);
        Form::on_timer_message(timer_id);
    }

    std::vector<std::pair<Point, Point>> invalid;
    std::vector<int> timer_messages;
};
using TestForm = Recording<TestFormBase>;

// A control that writes its calls into the journal and answers keys as told.
class ProbeBase : public Control {
public:
    ProbeBase(ControlContainer* parent, const std::u16string& name, int kind, Journal* journal);

    void on_focus_gained() override;
    void on_focus_lost(Control* next) override;
    void on_visible_changed(bool visible) override;
    void on_enabled_changed(bool enabled) override;
    void on_pen_enter() override;
    void on_pen_move(Point point) override;
    void on_pen_leave(Control* next) override;
    void on_pen_down(Point point, bool double_tap) override;
    void on_pen_up(Point point, bool double_tap) override;
    void on_hold_down(Point point, bool flag) override;
    void on_hold_up(Point point, bool flag) override;
    void on_button1_down(Point point, bool flag) override;
    void on_button1_up(Point point, bool flag) override;
    void on_drag(Point point, bool flag) override;
    bool on_char(const std::u16string& text) override;
    bool binds_key(KeyCode key) override { return key == bound_key; }
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;
    void on_timer(int timer_id) override;
    void paint(ui::Canvas& canvas, Point area_position, Point area_size) override;
    void set_rect(Point position, Point size) override;
    Point layout_size() override { return layout ? *layout : Control::layout_size(); }

    Journal* probe_journal;
    std::optional<Point> layout;
    // Raises the command event from its timer or from a key it takes, as a page asks its form
    // for a page change.
    bool commands_on_timer = false;
    bool commands_on_key = false;
    KeyCode bound_key = ui::KEY_NONE;
    bool answers_keys = false;
    // Raised from a pen-up over the control, as a button clicks.
    bool clicks = false;
    int timers_heard = 0;
    int rects_heard = 0;

protected:
    void write(const std::string& what);
};
using Probe = Recording<ProbeBase>;

// A control holding a container of its own, with the panel behaviour the container relies on:
// focus carried up and down, input and layout handed to the children.
class PanelBase : public Control {
public:
    PanelBase(ControlContainer* parent, const std::u16string& name, const std::u16string& templ);
    ~PanelBase() override;

    bool on_focus_request() override;
    ControlContainer* container() override { return inner_.get(); }
    void on_focus_gained() override;
    void on_focus_lost(Control* next) override;
    void on_visible_changed(bool visible) override;
    void on_enabled_changed(bool enabled) override;
    void paint(ui::Canvas& canvas, Point area_position, Point area_size) override;
    bool hit_test(Point point) override;
    void on_pen_move(Point point) override { inner_->on_mouse_move(point); }
    void on_pen_leave(Control*) override { inner_->on_pen_leave(); }
    void on_pen_down(Point p, bool f) override { inner_->on_pen_down(p, f); }
    void on_pen_up(Point p, bool f) override { inner_->on_pen_up(p, f); }
    void on_hold_down(Point p, bool f) override { inner_->on_hold_down(p, f); }
    void on_hold_up(Point p, bool f) override { inner_->on_hold_up(p, f); }
    void on_button1_down(Point p, bool f) override { inner_->on_button1_down(p, f); }
    void on_button1_up(Point p, bool f) override { inner_->on_button1_up(p, f); }
    bool on_char(const std::u16string& t) override { return inner_->on_char(t); }
    bool on_key_down(KeyCode k) override { return inner_->on_key_down(k); }
    bool on_key_up(KeyCode k) override { return inner_->on_key_up(k); }
    void on_timer_message(int id) override;
    void set_rect(Point position, Point size) override;
    Point layout_size() override;
    ControlContainer* panel_container() override { return inner_.get(); }

private:
    std::unique_ptr<ControlContainer> inner_;
};
using Panel = Recording<PanelBase>;

// Element builders for the test skin.
skin_tools::Element element(const std::u16string& name);
skin_tools::Element placed(const std::u16string& name, Point position, Point size);

class ControlFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The form template "FormTest" (240 x 320) and its controls; other templates by name.
    skin_tools::Form& template_form(const std::u16string& name, Point size = {240, 320});
    skin_tools::Element& add(const skin_tools::Element& control,
                             const std::u16string& form = u"FormTest");
    skin_tools::SkinSource source;

    // Compiles the skin, loads it and builds the form "FormTest" with the owner.
    void build_form(bool with_owner = false);

    // A probe of kind 0 below FormTest (or in `parent`), its node added to the skin beforehand
    // by `add`.
    std::unique_ptr<Probe> probe(const std::u16string& name, ControlContainer* parent = nullptr);
    std::unique_ptr<Panel> panel(const std::u16string& name, const std::u16string& templ,
                                 ControlContainer* parent = nullptr);

public:
    // Takes and dispatches what waits in the thread's queue.
    static void pump_messages();

protected:
    static void pump() { pump_messages(); }
    // Writes a language file of "key=text" lines and loads it: every form hears of it.
    void use_language(const std::string& lines);
    static void advance(DWORD ms);
    // Presses or releases the modifier keys through the window engine.
    static void key(UINT virtual_key, bool down);

    paint_test::DepthRoot root{32};
    Journal journal;
    std::unique_ptr<ui::Properties> properties;
    std::unique_ptr<Owner> owner;
    std::unique_ptr<TestForm> form;
};

} // namespace controls_test
