#pragma once
// The one object through which forms and controls read their appearance and texts: the loaded
// skin joined with the current language table.
#include "foundation/string_table.h"
#include "ui/draw/colour.h"
#include "ui/draw/cursor.h"
#include "ui/draw/font_handle.h"
#include "ui/draw/picture_ref.h"
#include "ui/draw/point.h"
#include "ui/skin/properties_impl.h"
#include "ui/skin/skin_listener.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class Properties {
public:
    // No skin and an empty language table.
    Properties();
    // The skin loaded from the path (invalid when it cannot be read) and an empty language table.
    Properties(const std::u16string& skin_path, Point screen, Point work_area);
    ~Properties();
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    // Loads the skin aside and installs it only when it is valid; then the listeners reload. An
    // invalid skin is logged and refused: false, and the skin in use stays.
    bool load_skin(const std::u16string& skin_path, Point screen, Point work_area);
    // Installs the table when the file loads, then the listeners reload; false keeps the old one.
    bool load_language(const std::u16string& path);

    std::u16string translate(const std::u16string& key, const std::u16string& fallback) const;
    std::u16string translate(const std::u16string& key) const;
    const std::u16string& skin_path() const { return skin_->path(); }
    const std::u16string& language_path() const { return language_->path(); }
    // The skin check: a valid skin of that name, for this platform, drawn for this screen.
    bool skin_fits(const std::u16string& skin_name, Point screen) const;
    int scale() const { return skin_->scale(); }

    // Element getters; an empty kind names a global element. A missing element ends the process,
    // a missing property gives the default.
    int get_int(const std::u16string& kind, const std::u16string& element,
                const std::u16string& name, int fallback);
    int get_scaled_int(const std::u16string& kind, const std::u16string& element,
                       const std::u16string& name, int fallback);
    Point get_point(const std::u16string& kind, const std::u16string& element,
                    const std::u16string& name, Point fallback);
    Colour get_color(const std::u16string& kind, const std::u16string& element,
                     const std::u16string& name, Colour fallback);
    // The stored text translated; the default as given.
    std::u16string get_string(const std::u16string& kind, const std::u16string& element,
                              const std::u16string& name, const std::u16string& fallback);
    Cursor get_cursor(const std::u16string& kind, const std::u16string& element,
                      const std::u16string& name, Cursor fallback);
    PictureRef get_picture(const std::u16string& kind, const std::u16string& element,
                           const std::u16string& name, const PictureRef& fallback);
    FontHandle get_font(const std::u16string& kind, const std::u16string& element,
                        const std::u16string& name, const FontHandle& fallback);

    // The chosen form node's own properties.
    int get_form_int(const std::u16string& kind, const std::u16string& name, int fallback);
    Point get_form_point(const std::u16string& kind, const std::u16string& name, Point fallback);
    PictureRef get_form_picture(const std::u16string& kind, const std::u16string& name,
                                const PictureRef& fallback);
    // Whether a form of the kind suits this screen and device; asking reports nothing.
    bool has_form(const std::u16string& kind);
    // Whether that form has a control node of the name; asking reports nothing.
    bool has_control(const std::u16string& kind, const std::u16string& name);
    int auto_control_count(const std::u16string& kind);
    // (control name, class name); an index beyond the count is reported as a broken skin.
    std::pair<std::u16string, std::u16string> auto_control(const std::u16string& kind, int index);

    // Listeners are told after every replaced skin or language, in the order they joined.
    void add_listener(SkinListener* listener);
    void remove_listener(SkinListener* listener);

private:
    void reload_forms();

    std::unique_ptr<PropertiesImpl> skin_;
    std::unique_ptr<liba::StringTable> language_;
    std::vector<SkinListener*> listeners_;
};

} // namespace ui
