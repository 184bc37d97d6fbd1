/*
 * Answers property queries by finding a node in the loaded skin and reading a named value from it,
 * with texts passed through the language table. A skin or language is replaced as a whole: the new
 * object is loaded first, swapped in on success, and then the registered listeners are told to
 * reload. The getters are not const because a search updates the skin's cache of the last form,
 * control and global element found.
 */
#include "ui/skin/properties.h"

#include "foundation/log.h"

#include <algorithm>

namespace ui {

using liba::operator<<;

// Both pointers are filled from the start and only ever replaced by loaded objects, so the other
// methods use them without a null test.
Properties::Properties()
    : skin_(std::make_unique<PropertiesImpl>()), language_(std::make_unique<liba::StringTable>()) {}

Properties::Properties(const std::u16string& skin_path, Point screen, Point work_area)
    : skin_(std::make_unique<PropertiesImpl>(skin_path, screen, work_area)),
      language_(std::make_unique<liba::StringTable>()) {}

Properties::~Properties() {
    language_.reset();
    skin_.reset();
}

bool Properties::load_skin(const std::u16string& skin_path, Point screen, Point work_area) {
    auto loaded = std::make_unique<PropertiesImpl>(skin_path, screen, work_area);
    if (!loaded->valid()) {
        os::log_stream() << u"Properties::load_skin refused invalid skin {" << skin_path << u"}\n";
        return false;
    }
    // The old skin is destroyed here together with its node cache, so a reference taken earlier
    // from skin_path() ends with it. The swap must come before reload_forms, as listeners read
    // through the new skin.
    skin_ = std::move(loaded);
    reload_forms();
    return true;
}

bool Properties::load_language(const std::u16string& path) {
    auto table = std::make_unique<liba::StringTable>();
    if (!table->load(path))
        return false;
    language_ = std::move(table);
    // Texts read through get_string were translated with the old table, so listeners have to read
    // them again.
    reload_forms();
    return true;
}

std::u16string Properties::translate(const std::u16string& key,
                                     const std::u16string& fallback) const {
    return language_->get_or(key, fallback);
}

std::u16string Properties::translate(const std::u16string& key) const {
    return language_->get(key);
}

// Only the yes or no matters here; the scale and resolution found are dropped, and the skin in use
// keeps its own.
bool Properties::skin_fits(const std::u16string& skin_name, Point screen) const {
    int scale;
    Point resolution;
    return skin_->choose_resolution(skin_name, screen, scale, resolution);
}

int Properties::get_int(const std::u16string& kind, const std::u16string& element,
                        const std::u16string& name, int fallback) {
    std::int32_t value;
    std::uint32_t node = skin_->find_element(kind, element);
    // Node 0 comes back when both kind and element are empty and leads to the fallback too.
    // `value` is uninitialised until a read succeeds, so it must not be used on the other path.
    return node && skin_->read_integer(node, name, value) ? value : fallback;
}

// The fallback is returned as given, not scaled, so callers pass it in device pixels.
int Properties::get_scaled_int(const std::u16string& kind, const std::u16string& element,
                               const std::u16string& name, int fallback) {
    std::int32_t value;
    std::uint32_t node = skin_->find_element(kind, element);
    if (!node || !skin_->read_integer(node, name, value))
        return fallback;
    // Wraps like the platform's arithmetic rather than overflowing.
    return int(std::uint32_t(value) * std::uint32_t(skin_->scale()));
}

Point Properties::get_point(const std::u16string& kind, const std::u16string& element,
                            const std::u16string& name, Point fallback) {
    Point value;
    std::uint32_t node = skin_->find_element(kind, element);
    // The skin's read_point has already applied the scale, while the fallback is taken as it is.
    return node && skin_->read_point(node, name, value) ? value : fallback;
}

Colour Properties::get_color(const std::u16string& kind, const std::u16string& element,
                             const std::u16string& name, Colour fallback) {
    Colour value;
    std::uint32_t node = skin_->find_element(kind, element);
    return node && skin_->read_color(node, name, value) ? value : fallback;
}

std::u16string Properties::get_string(const std::u16string& kind, const std::u16string& element,
                                      const std::u16string& name, const std::u16string& fallback) {
    std::u16string value;
    std::uint32_t node = skin_->find_element(kind, element);
    // The stored text serves as the key for the language table.
    return node && skin_->read_string(node, name, value) ? translate(value) : fallback;
}

Cursor Properties::get_cursor(const std::u16string& kind, const std::u16string& element,
                              const std::u16string& name, Cursor fallback) {
    std::u16string value;
    std::uint32_t node = skin_->find_element(kind, element);
    Cursor cursor;
    // A cursor is stored as text, so a text that parse_cursor refuses gives the fallback just like
    // a missing property.
    if (node && skin_->read_string(node, name, value) &&
        parse_cursor(value.data(), value.data() + value.size(), cursor))
        return cursor;
    return fallback;
}

PictureRef Properties::get_picture(const std::u16string& kind, const std::u16string& element,
                                   const std::u16string& name, const PictureRef& fallback) {
    PictureRef value;
    std::uint32_t node = skin_->find_element(kind, element);
    return node && skin_->read_picture(node, name, value) ? value : fallback;
}

FontHandle Properties::get_font(const std::u16string& kind, const std::u16string& element,
                                const std::u16string& name, const FontHandle& fallback) {
    FontHandle value;
    std::uint32_t node = skin_->find_element(kind, element);
    return node && skin_->read_font(node, name, value) ? value : fallback;
}

// Unlike the element getters this needs no test for node 0, since find_form_node reports a form it
// cannot find instead of returning quietly.
int Properties::get_form_int(const std::u16string& kind, const std::u16string& name, int fallback) {
    std::int32_t value;
    return skin_->read_integer(skin_->find_form_node(kind), name, value) ? value : fallback;
}

Point Properties::get_form_point(const std::u16string& kind, const std::u16string& name,
                                 Point fallback) {
    Point value;
    return skin_->read_point(skin_->find_form_node(kind), name, value) ? value : fallback;
}

PictureRef Properties::get_form_picture(const std::u16string& kind, const std::u16string& name,
                                        const PictureRef& fallback) {
    PictureRef value;
    return skin_->read_picture(skin_->find_form_node(kind), name, value) ? value : fallback;
}

// The search goes through choose_form rather than find_form_node, which would end the process on a
// miss. It also makes the form found the cached one, so a getter for the same kind that follows
// skips the search.
bool Properties::has_form(const std::u16string& kind) {
    return skin_->valid() && skin_->choose_form(kind);
}

bool Properties::has_control(const std::u16string& kind, const std::u16string& name) {
    return skin_->valid() && skin_->find_control_node(kind, name);
}

int Properties::auto_control_count(const std::u16string& kind) {
    return int(skin_->auto_control_count(kind));
}

std::pair<std::u16string, std::u16string> Properties::auto_control(const std::u16string& kind,
                                                                   int index) {
    // A negative index becomes one far beyond any count and is reported like one.
    return skin_->auto_control(kind, std::uint32_t(index));
}

// The pointer is not owned, so a listener must be removed before it is destroyed. One added twice
// is told twice.
void Properties::add_listener(SkinListener* listener) {
    listeners_.push_back(listener);
}

// Drops every entry for the listener; one that never joined is ignored.
void Properties::remove_listener(SkinListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void Properties::reload_forms() {
    // A listener may leave, or make others leave, while it reloads.
    std::vector<SkinListener*> snapshot = listeners_;
    // Checking the live list before each call keeps a listener that has left, and may be
    // destroyed, from being called. One that joins during the round is not in the snapshot and
    // waits for the next reload.
    for (SkinListener* listener : snapshot)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->reload_from_skin();
}

} // namespace ui
