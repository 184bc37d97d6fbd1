/*
 * Assembles a skin file in a byte vector: with_header lays down the fixed header, text and node
 * append at the end and return the offset they used, and the setters patch such offsets into
 * header or node fields. Their writes go through grow, which lengthens the vector with zero bytes
 * when needed, so a test may also write past the current end.
 */
#pragma once
// Skin files crafted byte by byte, for the reader's edge cases.
#include "ui/skin/skin_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace skin_test {

class SkinImage {
public:
    std::vector<std::uint8_t> bytes;

    // A valid 540-byte header with no pictures, fonts, forms or globals.
    static SkinImage with_header(const std::u16string& name = u"Talkmesh_1.0",
                                 const std::u16string& devices = u"") {
        SkinImage image;
        image.bytes.resize(ui::skin::kHeaderSize);
        for (std::uint32_t i = 0; i < 4; ++i)
            image.put16(2 * i, ui::skin::kMagic[i]);
        image.put_field(ui::skin::kNameField, name);
        image.put_field(ui::skin::kDevicesField, devices);
        return image;
    }

    std::uint32_t size() const { return std::uint32_t(bytes.size()); }
    // Stores the low byte first and keeps only the low 16 bits of v: put16(4, 0x1234) makes the
    // image at least 6 bytes long and stores 34 12.
    void put16(std::uint32_t at, std::uint32_t v) {
        grow(at + 2);
        bytes[at] = std::uint8_t(v);
        bytes[at + 1] = std::uint8_t(v >> 8);
    }
    void put32(std::uint32_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    }
    // Writes neither a terminator nor a length check: the text ends at zero bytes already there,
    // and one longer than its field runs on into what follows.
    void put_field(std::uint32_t at, const std::u16string& text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            put16(at + 2 * std::uint32_t(i), text[i]);
    }
    // Appends a zero-terminated text; returns its offset.
    std::uint32_t text(const std::u16string& t) {
        std::uint32_t at = size();
        for (char16_t c : t)
            put16(size(), c);
        put16(size(), 0);
        return at;
    }
    // Appends an empty node named `name_offset` (60 bytes, or 68 for a form); returns its offset.
    std::uint32_t node(std::uint32_t name_offset, bool form = false) {
        std::uint32_t at = size();
        // The added bytes are zero, so the node's tables start with first and end both 0.
        grow(at + (form ? ui::skin::kFormNodeSize : ui::skin::kNodeSize));
        put32(at + ui::skin::kNodeNameField, name_offset);
        return at;
    }
    void set_table(std::uint32_t node, ui::skin::Table table, std::uint32_t first,
                   std::uint32_t end) {
        // A table entry takes 8 bytes, first and then end, so table number 2 starts 16 bytes past
        // kTablesField.
        put32(node + ui::skin::kTablesField + 8 * std::uint32_t(table), first);
        put32(node + ui::skin::kTablesField + 8 * std::uint32_t(table) + 4, end);
    }
    void set_resolution(int index, std::int32_t width, std::int32_t height) {
        // A negative size is stored in two's complement, -1 as FF FF FF FF.
        put32(ui::skin::kResolutionField + ui::skin::kResolutionSize * std::uint32_t(index),
              std::uint32_t(width));
        put32(ui::skin::kResolutionField + ui::skin::kResolutionSize * std::uint32_t(index) + 4,
              std::uint32_t(height));
    }

private:
    void grow(std::uint32_t n) {
        if (bytes.size() < n)
            bytes.resize(n);
    }
};

} // namespace skin_test
