/*
 * Opens a skin file, settles the scale, loads the pictures and fonts it lists, and then looks up
 * nodes by name and reads typed values from them. Lookups go from form to control to property, and
 * the last form, control and global node found are cached because callers tend to ask for many
 * properties of one element. Loading must finish in that order, since pictures and fonts are
 * created at the chosen scale. If the string list or a picture fails, the header is dropped and
 * the skin no longer counts as valid.
 */
#include "ui/skin/properties_impl.h"

#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/text.h"
#include "ui/draw/bitmap_rep.h"
#include "ui/draw/display_info.h"
#include "ui/skin/platform_kind.h"
#include "ui/skin/skin_selection.h"

namespace ui {

using liba::operator<<;

// Picture names are joined to the skin's folder, so a name must be relative: empty and rooted
// names are refused, as are those holding ':' or '%' or a segment that is exactly "..". A name
// such as "..a.png" passes, because whole segments are compared.
bool is_safe_picture_name(const std::u16string& name) {
    if (name.empty() || name[0] == u'\\' || name[0] == u'/')
        return false;
    if (name.find_first_of(u":%") != std::u16string::npos)
        return false;
    std::size_t start = 0;
    // Running up to and including the size makes the last segment count too: in "a/.." the second
    // round starts at 2, ends at 4 and finds "..".
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(u"\\/", start);
        if (end == std::u16string::npos)
            end = name.size();
        if (name.compare(start, end - start, u"..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

PropertiesImpl::PropertiesImpl() = default;

PropertiesImpl::PropertiesImpl(const std::u16string& path, Point screen, Point work_area)
    : PropertiesImpl(path, screen, work_area, is_smartphone()) {}

PropertiesImpl::PropertiesImpl(const std::u16string& path, Point screen, Point work_area,
                               bool smartphone)
    : work_area_(work_area), screen_(screen), path_(path), smartphone_(smartphone) {
    auto& log = os::log_stream();
    const std::pair<const char*, int> sizes[] = {{"IntegerNode", 8},
                                                 {"PointNode", 6},
                                                 {"ColorNode", 6},
                                                 {"StringNode", 4},
                                                 {"PictureNode", 20}};
    for (const auto& [name, size] : sizes) {
        log << "sizeof(" << name << ")=" << size << "\n";
        log << name << "::Size=" << size << "\n";
    }
    // A zero work area asks for the usual one to be worked out from the screen and the device's
    // dpi.
    if (work_area_.x == 0 && work_area_.y == 0)
        work_area_ = work_area_size(screen, DisplayInfo().dpi, smartphone_);

    std::vector<std::uint8_t> bytes;
    // A failed read is only logged; the header test below decides whether loading goes on.
    if (!SkinFile::read_file(path, bytes))
        log << u"Error: skin [" << path << u"] failed to load\n";
    file_ = SkinFile(SkinBytes(std::move(bytes)));
    if (!file_.has_header())
        return;
    int scale;
    Point resolution;
    // Without a matching scale, scale_ keeps its initial value. This has to precede the loading of
    // pictures and fonts, which use it.
    if (choose_scale(file_.header(), screen, scale, resolution))
        scale_ = scale;
    load_pictures_and_fonts();
}

// Properties refer to pictures and fonts by index, so both vectors must keep the order of the
// file's lists without gaps. That is why one picture that fails ends the loading instead of being
// skipped.
void PropertiesImpl::load_pictures_and_fonts() {
    std::vector<std::u16string> names, descriptions;
    if (!file_.string_list(names, descriptions)) {
        os::log_stream() << u"PropertiesImpl::PropertiesImpl string list damaged {" << path_
                         << u"}\n";
        file_.drop_header();
        return;
    }
    std::u16string folder = os::parent_dir(path_);
    for (const std::u16string& name : names) {
        bool loaded = false;
        if (is_safe_picture_name(name)) {
            pictures_.emplace_back(os::join_path(folder, name), false, scale_);
            // Asking for the bitmap now makes a missing or unreadable image refuse the skin during
            // loading rather than show up later in use.
            BitmapRep* rep = pictures_.back().bitmap();
            loaded = rep && rep->has_image();
        }
        if (!loaded) {
            os::log_stream() << u"PropertiesImpl::PropertiesImpl picture failed to load {" << name
                             << u"}\n";
            file_.drop_header();
            return;
        }
    }
    for (const std::u16string& text : descriptions) {
        // The defaults for this scale are set first and the description is parsed over them. A
        // font is added whatever parse makes of the text, which keeps the indexes aligned.
        FontDesc desc = FontDesc::default_desc(scale_);
        desc.parse(text);
        fonts_.emplace_back(desc);
    }
}

bool PropertiesImpl::choose_resolution(const std::u16string& skin_name, Point screen, int& scale,
                                       Point& resolution) const {
    // An invalid skin is passed as a null header, because it has none to hand over.
    return ui::choose_resolution(valid() ? &file_.header() : nullptr, skin_name, screen,
                                 smartphone_, scale, resolution);
}

// Finds the form that suits the kind, the device and the available area best, and remembers it.
// form_kind_ is set only on success, so a kind without a suitable form is searched for again at
// each call.
bool PropertiesImpl::choose_form(const std::u16string& kind) {
    if (kind == form_kind_ && !kind.empty())
        return form_node_ != 0;
    // The control cache is cleared along with the form's, since its node belongs to the old form
    // and a control of the same name in the new one would otherwise be mistaken for it.
    form_node_ = 0;
    form_kind_.clear();
    control_node_ = 0;
    control_name_.clear();
    if (kind.empty() || !valid())
        return false;
    // The list collects every form visited, with '+' for a matching name and '-' for others, so
    // that report_no_form can show why none was chosen.
    form_list_.clear();
    Point best;
    std::uint32_t chosen = 0;
    file_.visit(file_.header().form_root, [&](std::uint32_t node) {
        std::u16string name;
        file_.node_name(node, name);
        // Only the beginning of the name has to match, so the kind "Main" accepts both "Main" and
        // "Main240". This allows several sizes of one form.
        if (!liba::starts_with(name, kind)) {
            form_list_ << u"-" << name << u"\n";
            return true;
        }
        Point size;
        std::u16string devices;
        std::int32_t fullscreen = 0;
        // Read through this class rather than the file so that the size is scaled: a stored
        // 120x134 at scale 2 is compared as 240x268. The properties that are absent leave the
        // values set above.
        read_point(node, u"Size", size);
        file_.read_string(node, u"Devices", devices);
        file_.read_integer(node, u"Fullscreen", fullscreen);
        form_list_ << u"+" << name << u" Size=" << int(size.x) << u" " << int(size.y)
                   << u" Devices=" << devices;
        // A fullscreen form may cover the bars, so it is measured against the whole screen.
        Point area = fullscreen != 0 ? screen_ : work_area_;
        if (devices_match(devices, smartphone_)) {
            form_list_ << u" good_for_device";
            // Of the forms that fit, the widest wins, then the tallest, and the later one if the
            // sizes are equal. In an area of 240x268, a form of 240x200 gives way to one of
            // 240x268, while one of 320x240 is refused for its width.
            if (area.x >= size.x && area.y >= size.y &&
                (best.x < size.x || (best.x == size.x && size.y >= best.y))) {
                chosen = node;
                best = size;
            }
        }
        form_list_ << u"\n";
        return true;
    });
    if (chosen == 0)
        return false;
    form_node_ = chosen;
    form_kind_ = kind;
    return true;
}

std::uint32_t PropertiesImpl::find_form_node(const std::u16string& kind) {
    if (!valid())
        report_no_skin();
    // choose_form has just rebuilt form_list_ for a non-empty kind, which the report then prints.
    if (!choose_form(kind))
        report_no_form(kind);
    return form_node_;
}

bool PropertiesImpl::find_control_node(const std::u16string& kind, const std::u16string& name) {
    // This must come before the cache test below: a change of form clears the cached control, and
    // so comparing the name alone is enough.
    if (!choose_form(kind))
        return false;
    if (control_node_ != 0 && control_name_ == name)
        return true;
    std::uint32_t node = file_.find_node(file_.control_root(form_node_), name);
    // A miss leaves the cached control in place, as it still belongs to the current form.
    if (node == 0)
        return false;
    control_node_ = node;
    control_name_ = name;
    return true;
}

// Global elements hang from their own root and do not depend on the form, so choosing another form
// leaves this cache alone.
bool PropertiesImpl::find_global_node(const std::u16string& name) {
    if (global_node_ != 0 && global_name_ == name)
        return true;
    if (!valid())
        return false;
    std::uint32_t node = file_.find_node(file_.header().global_root, name);
    if (node == 0)
        return false;
    global_node_ = node;
    global_name_ = name;
    return true;
}

// A kind selects a control of that form, an empty kind a global element, and two empty names give
// 0, which the getters answer with their fallback. Other misses are reported.
std::uint32_t PropertiesImpl::find_element(const std::u16string& kind,
                                           const std::u16string& element) {
    if (!valid())
        report_no_skin();
    if (!kind.empty()) {
        if (!find_control_node(kind, element))
            report_no_control(kind, element);
        return control_node_;
    }
    if (element.empty())
        return 0;
    if (!find_global_node(element))
        report_no_kind(element);
    return global_node_;
}

std::uint32_t PropertiesImpl::auto_control_count(const std::u16string& kind) {
    return file_.auto_control_count(find_form_node(kind));
}

std::pair<std::u16string, std::u16string> PropertiesImpl::auto_control(const std::u16string& kind,
                                                                       std::uint32_t index) {
    std::uint32_t node = find_form_node(kind);
    std::pair<std::u16string, std::u16string> result;
    if (!file_.auto_control(node, index, result.first, result.second)) {
        std::u16string message = u"Skin file {";
        // The cast shows a negative index as the caller gave it: -1 arrives as 4294967295 and is
        // printed as -1 again.
        message << path_ << u"} form {" << kind << u"} has no automatic control " << int(index);
        os::gluck(u"auto_control", message.c_str());
    }
    return result;
}

bool PropertiesImpl::read_integer(std::uint32_t node, const std::u16string& name,
                                  std::int32_t& out) const {
    return file_.read_integer(node, name, out);
}

bool PropertiesImpl::read_point(std::uint32_t node, const std::u16string& name, Point& out) const {
    std::int16_t x, y;
    if (!file_.read_point(node, name, x, y))
        return false;
    // Coordinates are stored unscaled as 16-bit numbers, so (-5, 12) at scale 2 becomes (-10, 24).
    out = {x * scale_, y * scale_};
    return true;
}

bool PropertiesImpl::read_string(std::uint32_t node, const std::u16string& name,
                                 std::u16string& out) const {
    return file_.read_string(node, name, out);
}

bool PropertiesImpl::read_picture(std::uint32_t node, const std::u16string& name,
                                  PictureRef& out) const {
    SkinPictureRecord record;
    // The index comes from the file, so it is checked against the pictures loaded; one out of
    // range counts as a missing property.
    if (!file_.read_picture(node, name, record) || record.index >= pictures_.size())
        return false;
    // The record's rectangles and stretch are set on a local copy, which lets several properties
    // use one loaded picture with different parts and margins.
    PictureRef picture = pictures_[record.index];
    auto point = [&](int i) {
        // The record holds x and y in turn, so point 2 is made of numbers 4 and 5.
        return Point{record.points[2 * i] * scale_, record.points[2 * i + 1] * scale_};
    };
    picture.set_source_min(point(0));
    picture.set_inner_min(point(1));
    picture.set_inner_max(point(2));
    picture.set_source_max(point(3));
    picture.set_stretch(record.stretch);
    // Assigned last, so `out` is untouched when the read fails.
    out = picture;
    return true;
}

bool PropertiesImpl::read_color(std::uint32_t node, const std::u16string& name, Colour& out) const {
    return file_.read_color(node, name, out);
}

bool PropertiesImpl::read_font(std::uint32_t node, const std::u16string& name,
                               FontHandle& out) const {
    std::int32_t index;
    // The index is signed, so a negative one must be ruled out before the cast, which would turn
    // it into a huge number.
    if (!file_.read_font(node, name, index) || index < 0 || std::size_t(index) >= fonts_.size())
        return false;
    out = fonts_[std::size_t(index)];
    return true;
}

void PropertiesImpl::report_no_skin() const {
    std::u16string message = u"Skin file {";
    message << path_ << u"} was invalid, but no check_version performed";
    os::gluck(u"report_no_skin", message.c_str());
}

void PropertiesImpl::report_no_control(const std::u16string& kind,
                                       const std::u16string& element) const {
    std::u16string message = u"Skin file {";
    message << path_ << u"} form {" << kind << u"} has no control {" << element << u"}";
    os::gluck(u"report_no_control", message.c_str());
}

void PropertiesImpl::report_no_kind(const std::u16string& element) const {
    std::u16string message = u"Skin file {";
    message << path_ << u"} has no kind {" << element << u"}";
    os::gluck(u"report_no_form", message.c_str());
}

// Names the work area and appends the list from the last search, where a '+' line without
// "good_for_device" was refused for its devices and one with it for its size.
void PropertiesImpl::report_no_form(const std::u16string& kind) const {
    std::u16string message = u"Skin file {";
    message << path_ << u"} has no form {" << kind << u"} for workarea_size=" << int(work_area_.x)
            << u" " << int(work_area_.y) << u". list of all forms:\n"
            << form_list_;
    os::gluck(u"report_no_form", message.c_str());
}

} // namespace ui
