/*
 * Turns the bytes of a skin into a header and answers lookups by name. A value takes three steps:
 * `find_node` walks a search tree to a node, `find_record` searches one of that node's typed
 * tables, and an `_at` decoder reads the record found. Nodes and records are plain file offsets
 * that are checked again at each step, with node 0 standing for none. A header that fails to parse
 * leaves both roots at 0, so searches from them miss.
 */
#include "ui/skin/skin_file.h"

#include "foundation/file.h"

#include <unordered_set>

namespace ui {

using namespace skin;

bool read_text_field(const SkinBytes& bytes, std::uint32_t offset, std::u16string& out) {
    std::u16string text;
    bool ended = false;
    // The loop runs on past the first zero to check the padding: 'A', 0, 0 and so on gives "A",
    // while 'A', 0, 'B' fails. The zero must fall inside the field, so the longest text is
    // kTextUnits - 1 units.
    for (int i = 0; i < kTextUnits; ++i) {
        std::uint16_t unit;
        if (!bytes.u16(offset + 2u * std::uint32_t(i), unit))
            return false;
        if (ended) {
            if (unit != 0)
                return false;
        } else if (unit == 0) {
            ended = true;
        } else {
            text.push_back(char16_t(unit));
        }
    }
    if (!ended)
        return false;
    out = std::move(text);
    return true;
}

SkinFile::SkinFile(SkinBytes bytes) : bytes_(std::move(bytes)) {
    if (bytes_.size() < kHeaderSize)
        return;
    for (int i = 0; i < 4; ++i) {
        std::uint16_t unit;
        if (!bytes_.u16(2u * std::uint32_t(i), unit) || unit != kMagic[i])
            return;
    }
    // Fields are gathered in a local and moved into place at the end, so an early return leaves
    // the default header and `has_header_` false.
    SkinHeader h;
    if (!read_text_field(bytes_, kNameField, h.name) ||
        !read_text_field(bytes_, kDevicesField, h.devices))
        return;
    // These results go unchecked: the size test at the top covers fields within kHeaderSize, and a
    // failed read would leave the default 0.
    bytes_.u32(kFormRootField, h.form_root);
    bytes_.u32(kGlobalRootField, h.global_root);
    bytes_.u32(kPictureCountField, h.picture_count);
    bytes_.u32(kFontCountField, h.font_count);
    bytes_.u32(kStringListField, h.string_list);
    for (int i = 0; i < kResolutionCount; ++i) {
        std::uint32_t at = kResolutionField + kResolutionSize * std::uint32_t(i);
        bytes_.i32(at, h.resolutions[std::size_t(i)].width);
        bytes_.i32(at + 4, h.resolutions[std::size_t(i)].height);
    }
    header_ = std::move(h);
    has_header_ = true;
}

bool SkinFile::read_file(const std::u16string& path, std::vector<std::uint8_t>& out) {
    out.clear();
    os::File file(path, os::File::READ);
    if (!file.is_open())
        return false;
    int size = file.size();
    if (size < 0 || std::uint32_t(size) > kMaxFileSize)
        return false;
    out.resize(std::size_t(size));
    // An empty file skips the read and succeeds with no bytes.
    int got = size == 0 ? 0 : file.read(out.data(), size);
    // Only the bytes that arrived are kept: nothing uninitialised is ever looked at.
    out.resize(std::size_t(got < 0 ? 0 : got));
    return got == size;
}

bool SkinFile::string_list(std::vector<std::u16string>& pictures,
                           std::vector<std::u16string>& fonts) const {
    pictures.clear();
    fonts.clear();
    if (!has_header_)
        return false;
    // Each text takes at least two bytes, so no honest count exceeds half the file.
    std::uint64_t total = std::uint64_t(header_.picture_count) + header_.font_count;
    if (total > bytes_.size() / 2)
        return false;
    std::uint64_t at = header_.string_list;
    // Pictures and fonts share one run of texts, pictures first: with counts of 2 and 1, texts 0
    // and 1 are pictures and text 2 is a font. After a failure the lists keep what was read before
    // it.
    for (std::uint64_t i = 0; i < total; ++i) {
        std::u16string text;
        if (!bytes_.text(at, text))
            return false;
        // Steps over the text and its terminator, so 3 units move the offset by 8 bytes.
        at += 2 * (text.size() + 1);
        (i < header_.picture_count ? pictures : fonts).push_back(std::move(text));
    }
    return true;
}

bool SkinFile::is_node(std::uint32_t node) const {
    // The whole node must fit, so callers can add a field offset within kNodeSize without leaving
    // the file or wrapping 32 bits.
    return node != 0 && bytes_.fits(node, kNodeSize);
}

// Relies on the tree being ordered as `SkinBytes::compare` orders names. An absent name and a
// damaged node both give 0.
std::uint32_t SkinFile::find_node(std::uint32_t root, const std::u16string& name) const {
    std::uint32_t node = root;
    // A search tree walk visits each node once at most; more steps mean a cycle.
    for (std::uint32_t steps = max_visits(); steps > 0 && is_node(node); --steps) {
        std::uint32_t name_offset;
        int order;
        if (!bytes_.u32(node + kNodeNameField, name_offset) ||
            !bytes_.compare(name, name_offset, order))
            return 0;
        if (order == 0)
            return node;
        // The child's offset replaces `node` itself; a child of 0 ends the loop through `is_node`.
        if (!bytes_.u32(node + (order < 0 ? kLeftField : kRightField), node))
            return 0;
    }
    return 0;
}

bool SkinFile::node_name(std::uint32_t node, std::u16string& out) const {
    std::uint32_t name_offset;
    return is_node(node) && bytes_.u32(node + kNodeNameField, name_offset) &&
           bytes_.text(name_offset, out);
}

void SkinFile::visit(std::uint32_t root, const std::function<bool(std::uint32_t)>& visit) const {
    // An explicit stack takes the place of recursion, so a tree that is one long chain cannot
    // exhaust the call stack.
    std::vector<std::uint32_t> pending{root};
    std::unordered_set<std::uint32_t> seen;
    std::uint32_t budget = max_visits();
    while (!pending.empty() && budget > 0) {
        std::uint32_t node = pending.back();
        pending.pop_back();
        // `seen` drops a node reached by a second path or a cycle, and such repeats cost no
        // budget.
        if (!is_node(node) || !seen.insert(node).second)
            continue;
        --budget;
        // This calls the callback, whose parameter name hides the method's.
        if (!visit(node))
            return;
        // Both start at 0 so that a failed read pushes an offset `is_node` rejects.
        std::uint32_t left = 0, right = 0;
        bytes_.u32(node + kLeftField, left);
        bytes_.u32(node + kRightField, right);
        // The right child is pushed first because the last one pushed is popped first.
        pending.push_back(right);
        pending.push_back(left);
    }
}

std::uint32_t SkinFile::control_root(std::uint32_t form_node) const {
    std::uint32_t root = 0;
    if (is_node(form_node))
        bytes_.u32(form_node + kControlRootField, root);
    return root;
}

std::uint32_t SkinFile::auto_control_count(std::uint32_t form_node) const {
    std::uint32_t count = 0;
    if (!is_node(form_node) || !bytes_.u32(form_node + kAutoCountField, count))
        return 0;
    // Entries past the end of the file do not count.
    std::uint64_t room = bytes_.fits(form_node, kFormNodeSize)
                             ? (bytes_.size() - form_node - kFormNodeSize) / kAutoEntrySize
                             : 0;
    // The `fits` test above comes before the subtraction, which would otherwise wrap when the form
    // node runs past the end. A stored count of 50 with room for 2 entries gives 2.
    return std::uint32_t(std::min<std::uint64_t>(count, room));
}

bool SkinFile::auto_control(std::uint32_t form_node, std::uint32_t index, std::u16string& name,
                            std::u16string& class_name) const {
    if (index >= auto_control_count(form_node))
        return false;
    std::uint64_t entry = std::uint64_t(form_node) + kAutoListField + kAutoEntrySize * index;
    // Names here are 16-bit offsets, so these texts start in the first 64 KiB, unlike node names
    // with their 32-bit offsets. `name` may already be overwritten when the class text fails.
    std::uint16_t name_offset, class_offset;
    return bytes_.u16(entry, name_offset) && bytes_.u16(entry + 2, class_offset) &&
           bytes_.text(name_offset, name) && bytes_.text(class_offset, class_name);
}

bool SkinFile::table_range(std::uint32_t node, Table table, std::uint32_t& first,
                           std::uint32_t& count) const {
    // Each table has two 32-bit offsets, its start and its exclusive end: table value 2 has them
    // at kTablesField + 16 and + 20.
    std::uint32_t field = kTablesField + 8u * std::uint32_t(table);
    std::uint32_t end;
    if (!is_node(node) || !bytes_.u32(node + field, first) || !bytes_.u32(node + field + 4, end))
        return false;
    if (end < first || !bytes_.fits(first, end - first))
        return false;
    // The division drops an incomplete last record; an empty table succeeds with a count of 0.
    count = (end - first) / record_size(table);
    return true;
}

bool SkinFile::find_record(std::uint32_t node, Table table, const std::u16string& name,
                           std::uint32_t& record) const {
    std::uint32_t first, count;
    if (!table_range(node, table, first, count))
        return false;
    // Searches the half-open range [lo, hi), which needs the records sorted by name in `compare`
    // order. With 5 records the first probe is 2; a smaller name leaves [0, 2), a larger one [3,
    // 5).
    std::uint32_t lo = 0, hi = count;
    while (lo != hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        std::uint32_t at = first + mid * record_size(table);
        std::uint16_t name_offset;
        int order;
        // An unreadable name gives no direction to go in, so the whole search misses.
        if (!bytes_.u16(at, name_offset) || !bytes_.compare(name, name_offset, order))
            return false;
        if (order == 0) {
            record = at;
            return true;
        }
        if (order < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return false;
}

std::vector<std::uint32_t> SkinFile::records(std::uint32_t node, Table table) const {
    std::vector<std::uint32_t> out;
    std::uint32_t first, count;
    if (table_range(node, table, first, count))
        for (std::uint32_t i = 0; i < count; ++i)
            out.push_back(first + i * record_size(table));
    return out;
}

bool SkinFile::record_name(std::uint32_t record, std::u16string& out) const {
    std::uint16_t name_offset;
    return bytes_.u16(record, name_offset) && bytes_.text(name_offset, out);
}

bool SkinFile::integer_at(std::uint32_t record, std::int32_t& out) const {
    // A record opens with its 16-bit name offset; the value sits at byte 4, and bytes 2 and 3 are
    // not read.
    return bytes_.i32(std::uint64_t(record) + 4, out);
}

bool SkinFile::point_at(std::uint32_t record, std::int16_t& x, std::int16_t& y) const {
    // Locals keep `x` unchanged when `y` cannot be read.
    std::int16_t px, py;
    if (!bytes_.i16(std::uint64_t(record) + 2, px) || !bytes_.i16(std::uint64_t(record) + 4, py))
        return false;
    x = px;
    y = py;
    return true;
}

bool SkinFile::string_at(std::uint32_t record, std::u16string& out) const {
    std::uint16_t value_offset;
    return bytes_.u16(std::uint64_t(record) + 2, value_offset) && bytes_.text(value_offset, out);
}

bool SkinFile::picture_at(std::uint32_t record, SkinPictureRecord& out) const {
    SkinPictureRecord r;
    // The eight coordinates fill bytes 2 to 17, followed by the index at 18 and the stretch flag
    // at 19. The index is not compared with the picture count here.
    for (int i = 0; i < 8; ++i)
        if (!bytes_.u16(std::uint64_t(record) + 2 + 2 * std::uint64_t(i), r.points[i]))
            return false;
    std::uint8_t stretch;
    if (!bytes_.u8(std::uint64_t(record) + 18, r.index) ||
        !bytes_.u8(std::uint64_t(record) + 19, stretch))
        return false;
    r.stretch = stretch != 0;
    out = r;
    return true;
}

bool SkinFile::color_at(std::uint32_t record, Colour& out) const {
    Colour c;
    if (!bytes_.u8(std::uint64_t(record) + 2, c.red) ||
        !bytes_.u8(std::uint64_t(record) + 3, c.green) ||
        !bytes_.u8(std::uint64_t(record) + 4, c.blue) ||
        !bytes_.u8(std::uint64_t(record) + 5, c.alpha))
        return false;
    out = c;
    return true;
}

bool SkinFile::font_at(std::uint32_t record, std::int32_t& out) const {
    return bytes_.i32(std::uint64_t(record) + 4, out);
}

// This and the readers below return false alike for an absent name and a damaged record, and leave
// their outputs as they were.
bool SkinFile::read_integer(std::uint32_t node, const std::u16string& name,
                            std::int32_t& out) const {
    std::uint32_t record;
    return find_record(node, Table::integer, name, record) && integer_at(record, out);
}

bool SkinFile::read_point(std::uint32_t node, const std::u16string& name, std::int16_t& x,
                          std::int16_t& y) const {
    std::uint32_t record;
    return find_record(node, Table::point, name, record) && point_at(record, x, y);
}

bool SkinFile::read_string(std::uint32_t node, const std::u16string& name,
                           std::u16string& out) const {
    std::uint32_t record;
    return find_record(node, Table::string, name, record) && string_at(record, out);
}

bool SkinFile::read_picture(std::uint32_t node, const std::u16string& name,
                            SkinPictureRecord& out) const {
    std::uint32_t record;
    return find_record(node, Table::picture, name, record) && picture_at(record, out);
}

bool SkinFile::read_color(std::uint32_t node, const std::u16string& name, Colour& out) const {
    std::uint32_t record;
    return find_record(node, Table::color, name, record) && color_at(record, out);
}

// The number is signed and handed on as stored, so a caller must check its range before indexing a
// font list with it.
bool SkinFile::read_font(std::uint32_t node, const std::u16string& name, std::int32_t& out) const {
    std::uint32_t record;
    return find_record(node, Table::font, name, record) && font_at(record, out);
}

} // namespace ui
