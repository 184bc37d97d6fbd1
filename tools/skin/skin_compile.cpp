/*
 * Turns a readable skin source into the bytes of a skin file, and can put a source into a
 * canonical order. Compiling sorts a private copy, checks its content, then writes the header, the
 * pooled short texts, the picture and font lists, the form tree and the global tree. One growing
 * byte buffer is shared by the writing steps, and its length serves as the next file offset, so a
 * field pointing forward is patched once its target is placed. Pool offsets must be final before
 * the layout reads them, and the layout relies on the checks having passed.
 */
#include "tools/skin/skin_source.h"

#include "foundation/text.h"
#include "ui/skin/properties_impl.h"
#include "ui/skin/skin_format.h"
#include "ui/skin/skin_selection.h"

#include <algorithm>
#include <map>
#include <set>

namespace skin_tools {
namespace {

using namespace ui::skin;

std::string quote(const std::u16string& text) {
    return "\"" + liba::narrow(text) + "\"";
}

// Stability keeps items with equal keys in their given order, so the result is predictable even
// for a list that still holds duplicate names. The keys used here are UTF-16 strings compared unit
// by unit, so no locale affects the order.
template <class List, class Key>
void sort_by(List& list, Key key) {
    std::stable_sort(list.begin(), list.end(),
                     [&](const auto& a, const auto& b) { return key(a) < key(b); });
}

// Sorts each kind of property by name, so two sources that differ only in property order compile
// to the same bytes.
void canonicalise_element(Element& e) {
    auto first = [](const auto& p) { return p.first; };
    sort_by(e.integers, first);
    sort_by(e.points, first);
    sort_by(e.strings, first);
    sort_by(e.pictures, [](const PictureProperty& p) { return p.name; });
    sort_by(e.colors, first);
    sort_by(e.fonts, first);
}

// Appends little-endian values and patches ones already placed: u32(0x00012345) adds the bytes 45
// 23 01 00. put16 and put32 don't grow the buffer or check the position, so the bytes they
// overwrite must exist already. Positions are kept as offsets, not pointers, because an append may
// move the vector's storage.
class Writer {
public:
    std::vector<std::uint8_t> bytes;
    std::string error;

    std::uint32_t here() const { return std::uint32_t(bytes.size()); }
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) {
        u8(std::uint8_t(v));
        u8(std::uint8_t(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(std::uint16_t(v));
        u16(std::uint16_t(v >> 16));
    }
    void put16(std::uint32_t at, std::uint16_t v) {
        bytes[at] = std::uint8_t(v);
        bytes[at + 1] = std::uint8_t(v >> 8);
    }
    void put32(std::uint32_t at, std::uint32_t v) {
        put16(at, std::uint16_t(v));
        put16(at + 2, std::uint16_t(v >> 16));
    }
    // The closing zero unit is the only mark of a text's end, which is why check_text refuses
    // zeros inside one. "ab" takes 6 bytes and an empty text 2.
    void text(const std::u16string& t) {
        for (char16_t c : t)
            u16(std::uint16_t(c));
        u16(0);
    }
};

// A text of exactly kMaxTextUnits units still passes. The message quotes at most 40 units, so an
// overlong text doesn't flood the output.
bool check_text(const std::u16string& text, const char* what, std::string& error) {
    if (text.find(u'\0') != std::u16string::npos || text.size() > kMaxTextUnits) {
        error = std::string(what) + " " + quote(text.substr(0, 40)) +
                " holds a zero or is longer than " + std::to_string(kMaxTextUnits) + " units";
        return false;
    }
    return true;
}

// Stops at the first repeat, comparing names exactly. Each call starts with an empty set, so one
// name may appear both among an element's integers and among its strings.
template <class List, class Key>
bool check_unique(const List& list, Key key, const std::string& where, std::string& error) {
    std::set<std::u16string> seen;
    for (const auto& item : list)
        if (!seen.insert(key(item)).second) {
            error = "duplicate name " + quote(key(item)) + " in " + where;
            return false;
        }
    return true;
}

// Besides unique names per property kind, this requires each picture and font a property names to
// be in the source's lists. Layout::element turns those names into list positions without testing
// for a miss, so it must not run before this has passed.
bool check_element(const Element& e, const std::string& where, const SkinSource& source,
                   std::string& error) {
    auto first = [](const auto& p) { return p.first; };
    if (!check_unique(e.integers, first, where + " integers", error) ||
        !check_unique(e.points, first, where + " points", error) ||
        !check_unique(e.strings, first, where + " strings", error) ||
        !check_unique(
            e.pictures, [](const PictureProperty& p) { return p.name; }, where + " pictures",
            error) ||
        !check_unique(e.colors, first, where + " colors", error) ||
        !check_unique(e.fonts, first, where + " fonts", error))
        return false;
    for (const PictureProperty& p : e.pictures)
        if (std::find(source.pictures.begin(), source.pictures.end(), p.picture) ==
            source.pictures.end()) {
            error = where + " picture property " + quote(p.name) + " names unlisted picture " +
                    quote(p.picture);
            return false;
        }
    for (const auto& [name, desc] : e.fonts)
        if (std::find(source.fonts.begin(), source.fonts.end(), desc) == source.fonts.end()) {
            error = where + " font property " + quote(name) + " names unlisted font " + quote(desc);
            return false;
        }
    return true;
}

// Devices texts two variants could both suit.
bool devices_overlap(const std::u16string& a, const std::u16string& b) {
    for (bool smartphone : {false, true})
        if (ui::devices_match(a, smartphone) && ui::devices_match(b, smartphone))
            return true;
    return false;
}

// Refuses forms among which the choice would be unclear, and automatic controls that name no
// control. It runs after check_element, so a form has at most one point named Size and one string
// named Devices.
bool check_forms(const SkinSource& source, std::string& error) {
    std::map<std::u16string, std::vector<const Form*>> kinds;
    for (const Form& f : source.forms)
        kinds[form_kind(f.name)].push_back(&f);
    // Each pair of kinds is met in both orders, since a prefix works one way only. "Main" beside
    // "MainMenu" is refused; "Main" beside "Menu" passes.
    for (const auto& [a, forms_a] : kinds)
        for (const auto& [b, forms_b] : kinds)
            if (a != b && liba::starts_with(b, a)) {
                error = "form kind " + quote(a) + " is a prefix of form kind " + quote(b) +
                        ": choosing " + quote(a) + " would also pick " + quote(forms_b[0]->name);
                return false;
            }
    for (const auto& [kind, forms] : kinds)
        for (std::size_t i = 0; i < forms.size(); ++i)
            for (std::size_t j = i + 1; j < forms.size(); ++j) {
                // A form without a Size point counts as 0 by 0, so two such variants of one kind
                // are treated as having the same size.
                auto size = [](const Form* f) {
                    for (const auto& p : f->points)
                        if (p.first == u"Size")
                            return p.second;
                    return std::pair<std::int16_t, std::int16_t>{0, 0};
                };
                auto devices = [](const Form* f) {
                    for (const auto& p : f->strings)
                        if (p.first == u"Devices")
                            return p.second;
                    return std::u16string();
                };
                // Variants of one kind clash only when both tests hold. Two forms of 240 by 320
                // pass if no device suits both, and forms of different size pass whatever their
                // devices are.
                if (size(forms[i]) == size(forms[j]) &&
                    devices_overlap(devices(forms[i]), devices(forms[j]))) {
                    error = "forms " + quote(forms[i]->name) + " and " + quote(forms[j]->name) +
                            " have one size for one device: the winner would depend on the tree";
                    return false;
                }
            }
    // Automatic entries are matched against this form's own controls, not those of other forms.
    // Only the control name is looked up; the class is not checked here.
    for (const Form& f : source.forms) {
        std::set<std::u16string> controls;
        for (const Element& c : f.controls)
            controls.insert(c.name);
        for (const auto& [control, cls] : f.autos)
            if (!controls.count(control)) {
                error = "form " + quote(f.name) + " automatic control " + quote(control) +
                        " has no control node";
                return false;
            }
    }
    return true;
}

// Texts read through 16-bit offsets, placed first.
class ShortPool {
public:
    // Adding a text again changes nothing, so equal names and values across all elements share one
    // copy in the file. The offset stays 0 until write has run.
    void add(const std::u16string& text) { offsets_.emplace(text, 0); }
    // Must run once, after the last add and before the first at. The map walks its texts in sorted
    // order, so the output doesn't depend on the order of adding.
    void write(Writer& w) {
        for (auto& [text, offset] : offsets_) {
            offset = w.here();
            w.text(text);
        }
    }
    // Throws if the text was never added. The cast to 16 bits loses nothing because compile_skin
    // stops when the pool ends beyond kShortOffsetLimit, before the layout asks for an offset.
    std::uint16_t at(const std::u16string& text) const { return std::uint16_t(offsets_.at(text)); }

private:
    std::map<std::u16string, std::uint32_t> offsets_;
};

// Gathers what Layout::element later looks up: property names and string values. Element names are
// left out, since nodes reach them by 32-bit offsets, and so are picture and font texts, which are
// stored as list positions. A text looked up there but not gathered here would make at throw.
void collect(const Element& e, ShortPool& pool) {
    for (const auto& p : e.integers)
        pool.add(p.first);
    for (const auto& p : e.points)
        pool.add(p.first);
    for (const auto& p : e.strings) {
        pool.add(p.first);
        pool.add(p.second);
    }
    for (const auto& p : e.pictures)
        pool.add(p.name);
    for (const auto& p : e.colors)
        pool.add(p.first);
    for (const auto& p : e.fonts)
        pool.add(p.first);
}

class Layout {
public:
    Layout(Writer& w, const ShortPool& pool, const SkinSource& source)
        : w_(w), pool_(pool), source_(source) {}

    // A balanced search tree of the sorted elements; returns the root offset.
    template <class T>
    std::uint32_t tree(const std::vector<T>& sorted, bool form) {
        return subtree(sorted, 0, sorted.size(), form);
    }

private:
    template <class T>
    std::uint32_t subtree(const std::vector<T>& sorted, std::size_t lo, std::size_t hi, bool form) {
        // Offset 0 stands for "no child" or an empty tree. It can't be mistaken for a node, since
        // the header fills the start of the file.
        if (lo == hi)
            return 0;
        // Taking the middle keeps the depth low. With five elements the root is 2; its left child
        // is 1, with 0 below it on the left, and its right child is 4, with 3 below it on the
        // left. The search order holds only if the input is already sorted by name.
        std::size_t mid = lo + (hi - lo) / 2;
        std::uint32_t node = element(sorted[mid], form);
        std::uint32_t left = subtree(sorted, lo, mid, form);
        std::uint32_t right = subtree(sorted, mid + 1, hi, form);
        // The children are placed after their parent, so its links are known only now and are
        // patched in.
        w_.put32(node + kLeftField, left);
        w_.put32(node + kRightField, right);
        return node;
    }

    // Writes one node with everything it owns: the fixed part, the name, the property tables and,
    // for a form, its control tree. Returns the node's offset; subtree adds the links to its
    // neighbours.
    std::uint32_t element(const Element& e, bool form) {
        // The cast is valid only when the element really is a Form, so pass true for form only
        // with a list of Form objects.
        const Form* f = form ? static_cast<const Form*>(&e) : nullptr;
        std::uint32_t node = w_.here();
        // Automatic entries lie in the form node itself, so its size varies: three of them add 3 *
        // kAutoEntrySize bytes.
        std::uint32_t size =
            form ? kFormNodeSize + kAutoEntrySize * std::uint32_t(f->autos.size()) : kNodeSize;
        // Reserves the node filled with zeros before its name and tables are appended, so those
        // land behind it and the fields can be patched.
        w_.bytes.resize(w_.bytes.size() + size);
        if (f)
            for (std::size_t i = 0; i < f->autos.size(); ++i) {
                std::uint32_t at = node + kAutoListField + kAutoEntrySize * std::uint32_t(i);
                w_.put16(at, pool_.at(f->autos[i].first));
                w_.put16(at + 2, pool_.at(f->autos[i].second));
            }
        w_.put32(node + kNodeNameField, w_.here());
        w_.text(e.name);
        // Records the absolute start and end of a table in a pair of 32-bit fields, so the table
        // numbered 2 has its start 16 bytes and its end 20 bytes after kTablesField. No record
        // count is stored; an empty table has equal start and end. Records must be written inside
        // the callback to fall within these bounds.
        auto table = [&](ui::skin::Table t, auto&& records) {
            std::uint32_t field = node + kTablesField + 8 * std::uint32_t(t);
            w_.put32(field, w_.here());
            records();
            w_.put32(field + 4, w_.here());
        };
        table(Table::integer, [&] {
            for (const auto& [name, value] : e.integers) {
                w_.u16(pool_.at(name));
                // Fills the record to 8 bytes, with the 32-bit value at offset 4. Font records
                // have the same shape.
                w_.u16(0);
                w_.u32(std::uint32_t(value));
            }
        });
        table(Table::point, [&] {
            for (const auto& [name, value] : e.points) {
                w_.u16(pool_.at(name));
                w_.u16(std::uint16_t(value.first));
                w_.u16(std::uint16_t(value.second));
            }
        });
        table(Table::string, [&] {
            for (const auto& [name, value] : e.strings) {
                w_.u16(pool_.at(name));
                w_.u16(pool_.at(value));
            }
        });
        table(Table::picture, [&] {
            for (const PictureProperty& p : e.pictures) {
                w_.u16(pool_.at(p.name));
                for (std::uint16_t v : p.points)
                    w_.u16(v);
                // check_element has proved the picture is listed, so the search can't run off the
                // end. The position goes into one byte, so the list length must stay limited,
                // which compile_skin does through kMaxPictures.
                auto index =
                    std::find(source_.pictures.begin(), source_.pictures.end(), p.picture) -
                    source_.pictures.begin();
                w_.u8(std::uint8_t(index));
                w_.u8(p.stretch ? 1 : 0);
            }
        });
        table(Table::color, [&] {
            for (const auto& [name, c] : e.colors) {
                w_.u16(pool_.at(name));
                w_.u8(c.red);
                w_.u8(c.green);
                w_.u8(c.blue);
                w_.u8(c.alpha);
            }
        });
        table(Table::font, [&] {
            for (const auto& [name, desc] : e.fonts) {
                w_.u16(pool_.at(name));
                w_.u16(0);
                w_.u32(std::uint32_t(std::find(source_.fonts.begin(), source_.fonts.end(), desc) -
                                     source_.fonts.begin()));
            }
        });
        // The controls form a search tree of their own, nested between this form's tables and the
        // next form node. They are plain nodes, hence false, and canonicalise has already sorted
        // them.
        if (f) {
            std::vector<Element> controls = f->controls;
            w_.put32(node + kControlRootField, tree(controls, false));
            w_.put32(node + kAutoCountField, std::uint32_t(f->autos.size()));
        }
        return node;
    }

    Writer& w_;
    const ShortPool& pool_;
    const SkinSource& source_;
};

// Covers texts the writer ends with a zero. The picture and font named by a property are not
// tested here, because check_element requires them to equal entries of the lists tested below.
bool check_all_texts(const SkinSource& s, std::string& error) {
    auto element = [&](const Element& e) {
        if (!check_text(e.name, "element name", error))
            return false;
        for (const auto& p : e.strings)
            if (!check_text(p.first, "property", error) || !check_text(p.second, "string", error))
                return false;
        auto names = [&](const auto& list) {
            for (const auto& p : list)
                if (!check_text(p.first, "property", error))
                    return false;
            return true;
        };
        for (const auto& p : e.pictures)
            if (!check_text(p.name, "property", error))
                return false;
        return names(e.integers) && names(e.points) && names(e.colors) && names(e.fonts);
    };
    for (const Form& f : s.forms) {
        if (!element(f))
            return false;
        for (const Element& c : f.controls)
            if (!element(c))
                return false;
        for (const auto& [control, cls] : f.autos)
            if (!check_text(control, "automatic control", error) ||
                !check_text(cls, "class", error))
                return false;
    }
    for (const Element& g : s.globals)
        if (!element(g))
            return false;
    for (const auto& t : s.pictures)
        if (!check_text(t, "picture", error))
            return false;
    for (const auto& t : s.fonts)
        if (!check_text(t, "font", error))
            return false;
    return true;
}

} // namespace

// The kind is the part before the first dot: "Main.wide" and "Main.tall" are both of kind "Main".
// A name without a dot is its own kind, because substr then takes the whole text.
std::u16string form_kind(const std::u16string& form_name) {
    return form_name.substr(0, form_name.find(u'.'));
}

// Sorts forms, globals, controls and their properties by name, as the search trees need. The
// picture, font and resolution lists and the automatic entries keep their order.
void canonicalise(SkinSource& source) {
    auto by_name = [](const Element& e) { return e.name; };
    for (Form& f : source.forms) {
        canonicalise_element(f);
        for (Element& c : f.controls)
            canonicalise_element(c);
        sort_by(f.controls, by_name);
    }
    for (Element& g : source.globals)
        canonicalise_element(g);
    sort_by(source.forms, by_name);
    sort_by(source.globals, by_name);
}

// Takes the source by value, so the caller's object isn't reordered. On failure error is set and
// out is left as it was.
bool compile_skin(SkinSource source, std::vector<std::uint8_t>& out, std::string& error) {
    canonicalise(source);
    // A length equal to kTextUnits is refused too: one unit must stay free for the zero that ends
    // the text in its fixed field.
    if (source.name.size() >= std::size_t(kTextUnits) ||
        source.devices.size() >= std::size_t(kTextUnits) ||
        source.name.find(u'\0') != std::u16string::npos ||
        source.devices.find(u'\0') != std::u16string::npos) {
        error = "skin name and devices must be shorter than 32 units, without zeros";
        return false;
    }
    if (source.resolutions.size() > std::size_t(kResolutionCount)) {
        error = "more than 32 resolutions";
        return false;
    }
    for (const auto& r : source.resolutions)
        if (r.width <= 0 || r.height <= 0) {
            error = "a resolution needs a positive width and height";
            return false;
        }
    if (source.pictures.size() > kMaxPictures) {
        error = "more than " + std::to_string(kMaxPictures) + " pictures";
        return false;
    }
    for (const auto& p : source.pictures)
        if (!ui::is_safe_picture_name(p)) {
            error = "picture name " + quote(p) + " leaves the skin folder";
            return false;
        }
    auto name = [](const auto& e) { return e.name; };
    auto self = [](const std::u16string& t) { return t; };
    // The order matters: texts first, then unique lists and names, then each element, and last
    // check_forms, which expects the earlier checks to have passed.
    if (!check_all_texts(source, error) ||
        !check_unique(source.pictures, self, "the picture list", error) ||
        !check_unique(source.fonts, self, "the font list", error) ||
        !check_unique(source.forms, name, "the forms", error) ||
        !check_unique(source.globals, name, "the global elements", error))
        return false;
    for (const Form& f : source.forms) {
        if (!check_element(f, "form " + quote(f.name), source, error) ||
            !check_unique(f.controls, name, "form " + quote(f.name), error))
            return false;
        for (const Element& c : f.controls)
            if (!check_element(c, "control " + quote(c.name), source, error))
                return false;
    }
    for (const Element& g : source.globals)
        if (!check_element(g, "global " + quote(g.name), source, error))
            return false;
    if (!check_forms(source, error))
        return false;

    Writer w;
    // Starts with a zeroed header, so unused units of the name and devices fields and unused
    // resolution slots need no further writing.
    w.bytes.resize(kHeaderSize);
    for (int i = 0; i < 4; ++i)
        w.put16(2 * std::uint32_t(i), std::uint16_t(kMagic[i]));
    for (std::size_t i = 0; i < source.name.size(); ++i)
        w.put16(kNameField + 2 * std::uint32_t(i), std::uint16_t(source.name[i]));
    for (std::size_t i = 0; i < source.devices.size(); ++i)
        w.put16(kDevicesField + 2 * std::uint32_t(i), std::uint16_t(source.devices[i]));
    for (std::size_t i = 0; i < source.resolutions.size(); ++i) {
        std::uint32_t at = kResolutionField + kResolutionSize * std::uint32_t(i);
        w.put32(at, std::uint32_t(source.resolutions[i].width));
        w.put32(at + 4, std::uint32_t(source.resolutions[i].height));
    }
    w.put32(kPictureCountField, std::uint32_t(source.pictures.size()));
    w.put32(kFontCountField, std::uint32_t(source.fonts.size()));

    ShortPool pool;
    for (const Form& f : source.forms) {
        collect(f, pool);
        for (const Element& c : f.controls)
            collect(c, pool);
        for (const auto& [control, cls] : f.autos) {
            pool.add(control);
            pool.add(cls);
        }
    }
    for (const Element& g : source.globals)
        collect(g, pool);
    pool.write(w);
    // The end of the pool is tested, not each offset: every text starts before the end, so all
    // offsets fit if this passes.
    if (w.here() > kShortOffsetLimit) {
        error = "property names and string values take " + std::to_string(w.here()) +
                " bytes; they must end within the first 65536";
        return false;
    }
    // Pictures come first and fonts follow directly, both in source order. A property's index
    // counts within its own list, so the header needs both counts to tell where fonts begin.
    w.put32(kStringListField, w.here());
    for (const auto& p : source.pictures)
        w.text(p);
    for (const auto& f : source.fonts)
        w.text(f);

    Layout layout(w, pool, source);
    w.put32(kFormRootField, layout.tree(source.forms, true));
    w.put32(kGlobalRootField, layout.tree(source.globals, false));
    // Tested only once both trees are placed, since their size isn't known earlier; the bytes are
    // then dropped with the writer.
    if (w.here() > kMaxFileSize) {
        error = "the skin would be larger than the readers accept";
        return false;
    }
    out = std::move(w.bytes);
    return true;
}

} // namespace skin_tools
