#pragma once
// A skin file in memory: its header, string list, trees and property tables, read through bounds
// checks only. A damaged offset makes a lookup miss; it never reads outside the file, and no walk
// of a tree visits more nodes than the file could hold, so a cycle ends.
#include "ui/draw/colour.h"
#include "ui/skin/skin_bytes.h"
#include "ui/skin/skin_format.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ui {

struct SkinResolution {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct SkinHeader {
    std::u16string name;
    std::u16string devices;
    std::uint32_t form_root = 0;
    std::uint32_t global_root = 0;
    std::uint32_t picture_count = 0;
    std::uint32_t font_count = 0;
    std::uint32_t string_list = 0;
    std::array<SkinResolution, skin::kResolutionCount> resolutions{};
};

struct SkinPictureRecord {
    std::uint16_t points[8] = {}; // source min, inner min, inner max, source max: x, y each
    std::uint8_t index = 0;
    bool stretch = false;
};

class SkinFile {
public:
    SkinFile() = default;
    // Parses the header; without a valid one the file has none and every lookup misses.
    explicit SkinFile(SkinBytes bytes);

    // Reads at most skin::kMaxFileSize bytes of a file. False when it cannot be opened, is too
    // large, or gives fewer bytes than its size; `out` then holds only the bytes that arrived.
    static bool read_file(const std::u16string& path, std::vector<std::uint8_t>& out);

    bool has_header() const { return has_header_; }
    void drop_header() { has_header_ = false; }
    const SkinHeader& header() const { return header_; }
    const SkinBytes& bytes() const { return bytes_; }

    // The picture names and font descriptions; false when the list runs off the file.
    bool string_list(std::vector<std::u16string>& pictures,
                     std::vector<std::u16string>& fonts) const;

    // The node of that name under `root`, or 0.
    std::uint32_t find_node(std::uint32_t root, const std::u16string& name) const;
    bool node_name(std::uint32_t node, std::u16string& out) const;
    // Each reachable node once at most, a node before its left subtree before its right one; the
    // walk stops early when `visit` returns false.
    void visit(std::uint32_t root, const std::function<bool(std::uint32_t)>& visit) const;
    std::uint32_t control_root(std::uint32_t form_node) const;
    std::uint32_t auto_control_count(std::uint32_t form_node) const;
    bool auto_control(std::uint32_t form_node, std::uint32_t index, std::u16string& name,
                      std::u16string& class_name) const;

    // The record of that name in a node's table (binary search), or false.
    bool find_record(std::uint32_t node, skin::Table table, const std::u16string& name,
                     std::uint32_t& record) const;
    // All records of a table in file order; an impossible table gives none.
    std::vector<std::uint32_t> records(std::uint32_t node, skin::Table table) const;
    bool record_name(std::uint32_t record, std::u16string& out) const;
    // Whether a node's table lies inside the file with its end not before its first record.
    bool table_intact(std::uint32_t node, skin::Table table) const {
        std::uint32_t first, count;
        return table_range(node, table, first, count);
    }

    bool read_integer(std::uint32_t node, const std::u16string& name, std::int32_t& out) const;
    bool read_point(std::uint32_t node, const std::u16string& name, std::int16_t& x,
                    std::int16_t& y) const;
    bool read_string(std::uint32_t node, const std::u16string& name, std::u16string& out) const;
    bool read_picture(std::uint32_t node, const std::u16string& name, SkinPictureRecord& out) const;
    bool read_color(std::uint32_t node, const std::u16string& name, Colour& out) const;
    bool read_font(std::uint32_t node, const std::u16string& name, std::int32_t& out) const;

    // Record decoders at a known record offset.
    bool integer_at(std::uint32_t record, std::int32_t& out) const;
    bool point_at(std::uint32_t record, std::int16_t& x, std::int16_t& y) const;
    bool string_at(std::uint32_t record, std::u16string& out) const;
    bool picture_at(std::uint32_t record, SkinPictureRecord& out) const;
    bool color_at(std::uint32_t record, Colour& out) const;
    bool font_at(std::uint32_t record, std::int32_t& out) const;

private:
    bool is_node(std::uint32_t node) const;
    bool table_range(std::uint32_t node, skin::Table table, std::uint32_t& first,
                     std::uint32_t& count) const;
    std::uint32_t max_visits() const { return bytes_.size() / skin::kNodeSize + 1; }

    SkinBytes bytes_;
    SkinHeader header_;
    bool has_header_ = false;
};

// The fixed 32-unit text fields: a zero within them and only zeros after it.
bool read_text_field(const SkinBytes& bytes, std::uint32_t offset, std::u16string& out);

} // namespace ui
