#pragma once
// A loaded skin and the rules that fit it to the device: the scale, the form chosen for a kind on
// this screen, and the typed reading of element properties. Missing elements end the process
// with a report that names what is missing; missing properties are the caller's business.
#include "ui/draw/font_handle.h"
#include "ui/draw/picture_ref.h"
#include "ui/draw/point.h"
#include "ui/skin/skin_file.h"

#include <string>
#include <utility>
#include <vector>

namespace ui {

class PropertiesImpl {
public:
    // No skin: no header, scale 1.
    PropertiesImpl();
    // Loads the skin; a work area of 0 x 0 is computed from the screen.
    PropertiesImpl(const std::u16string& path, Point screen, Point work_area);
    // The same for a device of the kind given rather than this one's (forms name their devices).
    PropertiesImpl(const std::u16string& path, Point screen, Point work_area, bool smartphone);
    PropertiesImpl(const PropertiesImpl&) = delete;
    PropertiesImpl& operator=(const PropertiesImpl&) = delete;

    bool valid() const { return file_.has_header(); }
    const std::u16string& path() const { return path_; }
    int scale() const { return scale_; }
    Point work_area() const { return work_area_; }
    const SkinFile& file() const { return file_; }
    std::size_t picture_count() const { return pictures_.size(); }
    std::size_t font_count() const { return fonts_.size(); }
    const std::u16string& form_list() const { return form_list_; }

    bool choose_resolution(const std::u16string& skin_name, Point screen, int& scale,
                           Point& resolution) const;

    bool choose_form(const std::u16string& kind);
    // The chosen form's node; reports a missing skin or form.
    std::uint32_t find_form_node(const std::u16string& kind);
    bool find_control_node(const std::u16string& kind, const std::u16string& name);
    bool find_global_node(const std::u16string& name);
    // The element's node, or 0 for the empty global name; reports anything missing.
    std::uint32_t find_element(const std::u16string& kind, const std::u16string& element);

    std::uint32_t auto_control_count(const std::u16string& kind);
    std::pair<std::u16string, std::u16string> auto_control(const std::u16string& kind,
                                                           std::uint32_t index);

    // Readers: false when the node has no such property, or the record is damaged (a picture or
    // font index outside the skin's lists).
    bool read_integer(std::uint32_t node, const std::u16string& name, std::int32_t& out) const;
    bool read_point(std::uint32_t node, const std::u16string& name, Point& out) const;
    bool read_string(std::uint32_t node, const std::u16string& name, std::u16string& out) const;
    bool read_picture(std::uint32_t node, const std::u16string& name, PictureRef& out) const;
    bool read_color(std::uint32_t node, const std::u16string& name, Colour& out) const;
    bool read_font(std::uint32_t node, const std::u16string& name, FontHandle& out) const;

private:
    void load_pictures_and_fonts();
    [[noreturn]] void report_no_skin() const;
    [[noreturn]] void report_no_control(const std::u16string& kind,
                                        const std::u16string& element) const;
    [[noreturn]] void report_no_kind(const std::u16string& element) const;
    [[noreturn]] void report_no_form(const std::u16string& kind) const;

    Point work_area_;
    Point screen_;
    SkinFile file_;
    std::vector<PictureRef> pictures_;
    std::vector<FontHandle> fonts_;
    std::uint32_t form_node_ = 0;
    std::u16string form_kind_;
    std::uint32_t control_node_ = 0;
    std::u16string control_name_;
    std::uint32_t global_node_ = 0;
    std::u16string global_name_;
    std::u16string path_;
    int scale_ = 1;
    bool smartphone_ = false;
    std::u16string form_list_;
};

// Whether a picture name from a skin stays inside the skin's folder: not empty, not absolute,
// no drive, no path macro and no ".." component.
bool is_safe_picture_name(const std::u16string& name);

} // namespace ui
