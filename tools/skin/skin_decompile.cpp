/*
 * Reads a skin file back into a readable source in canonical order. The header and the picture and
 * font lists come first, because property records hold only positions in those lists. Both trees
 * are then walked, each node becoming a form, control or global element, and a damaged record
 * fails the whole read. A flag shared by the walks' callbacks carries the first failure out of
 * them.
 */
#include "tools/skin/skin_source.h"

#include "foundation/text.h"

namespace skin_tools {
namespace {

using ui::SkinFile;
using ui::skin::Table;

// Fills an element from one node. The source must already hold its picture and font lists, since
// indexes are turned into texts here. On failure the element may be partly filled.
bool read_element(const SkinFile& file, std::uint32_t node, const SkinSource& source, Element& e,
                  std::string& error) {
    // A link of 0 means no child. Any other link must leave room for a whole node of kNodeSize
    // bytes before the end of the file.
    for (std::uint32_t field : {ui::skin::kLeftField, ui::skin::kRightField}) {
        std::uint32_t child = 0;
        file.bytes().u32(node + field, child);
        if (child != 0 && !file.bytes().fits(child, ui::skin::kNodeSize)) {
            error = "node at " + std::to_string(node) + " has a child outside the file";
            return false;
        }
    }
    if (!file.node_name(node, e.name)) {
        error = "node at " + std::to_string(node) + " has no readable name";
        return false;
    }
    // The bounds of all tables are tested before the first record is read from any of them.
    for (int t = 0; t < ui::skin::kTableCount; ++t)
        if (!file.table_intact(node, Table(t))) {
            error = "a property table of " + liba::narrow(e.name) + " lies outside the file";
            return false;
        }
    auto named = [&](std::uint32_t record, std::u16string& name) {
        if (file.record_name(record, name))
            return true;
        error = "record at " + std::to_string(record) + " has no readable name";
        return false;
    };
    for (std::uint32_t r : file.records(node, Table::integer)) {
        std::u16string name;
        std::int32_t v = 0;
        if (!named(r, name) || !file.integer_at(r, v))
            return false;
        e.integers.emplace_back(name, v);
    }
    for (std::uint32_t r : file.records(node, Table::point)) {
        std::u16string name;
        std::int16_t x = 0, y = 0;
        if (!named(r, name) || !file.point_at(r, x, y))
            return false;
        e.points.push_back({name, {x, y}});
    }
    for (std::uint32_t r : file.records(node, Table::string)) {
        std::u16string name, value;
        if (!named(r, name) || !file.string_at(r, value)) {
            error = "string record at " + std::to_string(r) + " is damaged";
            return false;
        }
        e.strings.emplace_back(name, value);
    }
    for (std::uint32_t r : file.records(node, Table::picture)) {
        PictureProperty p;
        ui::SkinPictureRecord record;
        if (!named(r, p.name) || !file.picture_at(r, record))
            return false;
        // Indexes count from 0, so with 3 pictures 2 is the last one accepted. Storing the text
        // instead of the index lets compile_skin work out positions afresh.
        if (record.index >= source.pictures.size()) {
            error = "picture property " + liba::narrow(p.name) + " has index " +
                    std::to_string(record.index) + " beyond the picture list";
            return false;
        }
        p.picture = source.pictures[record.index];
        std::copy(std::begin(record.points), std::end(record.points), p.points);
        p.stretch = record.stretch;
        e.pictures.push_back(p);
    }
    for (std::uint32_t r : file.records(node, Table::color)) {
        std::u16string name;
        ui::Colour c;
        if (!named(r, name) || !file.color_at(r, c))
            return false;
        e.colors.emplace_back(name, c);
    }
    for (std::uint32_t r : file.records(node, Table::font)) {
        std::u16string name;
        std::int32_t index = -1;
        if (!named(r, name) || !file.font_at(r, index))
            return false;
        // The sign is tested first: a negative index cast to std::size_t would become a huge
        // number.
        if (index < 0 || std::size_t(index) >= source.fonts.size()) {
            error = "font property " + liba::narrow(name) + " has index " + std::to_string(index) +
                    " beyond the font list";
            return false;
        }
        e.fonts.emplace_back(name, source.fonts[std::size_t(index)]);
    }
    return true;
}

} // namespace

// Builds a local source and moves it to out only at the end, so a failed read leaves out
// unchanged.
bool decompile_skin(const std::vector<std::uint8_t>& bytes, SkinSource& out, std::string& error) {
    SkinFile file{ui::SkinBytes(bytes)};
    if (!file.has_header()) {
        error = "not a skin file: the header is missing or damaged";
        return false;
    }
    SkinSource source;
    source.name = file.header().name;
    source.devices = file.header().devices;
    // Only slots with both sides zero are taken as unused. A slot of 0 by 320 is kept, and
    // compile_skin would refuse it.
    for (const auto& r : file.header().resolutions)
        if (r.width != 0 || r.height != 0)
            source.resolutions.push_back(r);
    if (!file.string_list(source.pictures, source.fonts)) {
        error = "the picture and font list runs off the file";
        return false;
    }
    // A root of 0 is an empty tree and passes; any other root must have a whole node inside the
    // file.
    for (std::uint32_t root : {file.header().form_root, file.header().global_root})
        if (root != 0 && !file.bytes().fits(root, ui::skin::kNodeSize)) {
            error = "a tree root lies outside the file";
            return false;
        }
    bool ok = true;
    file.visit(file.header().form_root, [&](std::uint32_t node) {
        Form f;
        // Assigns ok without looking at its old value, so this relies on the walk ending at the
        // first callback that returns false. Otherwise a later good form would hide an earlier
        // failure.
        ok = read_element(file, node, source, f, error);
        std::uint32_t controls = file.control_root(node);
        if (ok && controls != 0 && !file.bytes().fits(controls, ui::skin::kNodeSize)) {
            error = "the control tree of " + liba::narrow(f.name) + " lies outside the file";
            ok = false;
        }
        // Automatic entries keep their stored order, as canonicalise doesn't sort them.
        std::uint32_t count = file.auto_control_count(node);
        for (std::uint32_t i = 0; ok && i < count; ++i) {
            std::u16string control, cls;
            if (!file.auto_control(node, i, control, cls)) {
                error = "automatic control list of " + liba::narrow(f.name) + " is damaged";
                ok = false;
            }
            f.autos.emplace_back(control, cls);
        }
        file.visit(file.control_root(node), [&](std::uint32_t control) {
            Element c;
            // Testing ok first means that after a failure no control is read, so the first error
            // message isn't overwritten.
            ok = ok && read_element(file, control, source, c, error);
            f.controls.push_back(std::move(c));
            return ok;
        });
        source.forms.push_back(std::move(f));
        return ok;
    });
    // Globals follow the same rule: if a form failed, no global node is read and the form's
    // message survives.
    file.visit(file.header().global_root, [&](std::uint32_t node) {
        Element g;
        ok = ok && read_element(file, node, source, g, error);
        source.globals.push_back(std::move(g));
        return ok;
    });
    if (!ok)
        return false;
    // The walks hand over elements in the order of the tree; sorting by name makes the result
    // independent of how that tree was shaped.
    canonicalise(source);
    out = std::move(source);
    return true;
}

} // namespace skin_tools
