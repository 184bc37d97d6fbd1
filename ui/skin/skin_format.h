#pragma once
// The byte layout of a skin file: sizes and field positions shared by the reader, the compiler and
// the dumper. Numbers are little-endian, texts zero-terminated UTF-16LE, offsets from byte 0.
#include <cstddef>
#include <cstdint>

namespace ui::skin {

inline constexpr std::uint32_t kHeaderSize = 540;
inline constexpr char16_t kMagic[4] = {0x0421, 0x043A, 0x0438, 0x043D};
inline constexpr std::uint32_t kNameField = 8;
inline constexpr std::uint32_t kFormRootField = 72;
inline constexpr std::uint32_t kGlobalRootField = 76;
inline constexpr std::uint32_t kPictureCountField = 80;
inline constexpr std::uint32_t kFontCountField = 84;
inline constexpr std::uint32_t kStringListField = 88;
inline constexpr std::uint32_t kResolutionField = 92;
inline constexpr std::uint32_t kDevicesField = 476;
inline constexpr int kTextUnits = 32;
inline constexpr int kResolutionCount = 32;
inline constexpr std::uint32_t kResolutionSize = 12;

// Nodes: left, right, name, six tables of (first, end); form nodes add the control-tree root,
// the automatic-control count and (name, class) offset pairs.
inline constexpr std::uint32_t kNodeSize = 60;
inline constexpr std::uint32_t kFormNodeSize = 68;
inline constexpr std::uint32_t kLeftField = 0;
inline constexpr std::uint32_t kRightField = 4;
inline constexpr std::uint32_t kNodeNameField = 8;
inline constexpr std::uint32_t kTablesField = 12;
inline constexpr std::uint32_t kControlRootField = 60;
inline constexpr std::uint32_t kAutoCountField = 64;
inline constexpr std::uint32_t kAutoListField = 68;
inline constexpr std::uint32_t kAutoEntrySize = 4;

enum class Table { integer = 0, point = 1, string = 2, picture = 3, color = 4, font = 5 };
inline constexpr int kTableCount = 6;

inline constexpr std::uint32_t record_size(Table table) {
    switch (table) {
    case Table::integer:
        return 8;
    case Table::point:
        return 6;
    case Table::string:
        return 4;
    case Table::picture:
        return 20;
    case Table::color:
        return 6;
    case Table::font:
        return 8;
    }
    return 0;
}

// Texts addressed by 16-bit offsets (property names, string values, automatic controls) must end
// below this bound; picture indexes are one byte.
inline constexpr std::uint32_t kShortOffsetLimit = 0x10000;
inline constexpr std::uint32_t kMaxPictures = 256;

// No text of a skin is longer; a longer one reads as missing, which keeps every walk linear.
inline constexpr std::size_t kMaxTextUnits = 4096;

// Nothing larger is read: a skin is a few hundred kilobytes.
inline constexpr std::uint32_t kMaxFileSize = 16u << 20;

} // namespace ui::skin
