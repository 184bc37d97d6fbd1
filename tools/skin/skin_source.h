#pragma once
// A skin as its author writes it: forms with their controls and automatic controls, global
// elements, the picture and font lists, and typed properties referring to pictures by name and to
// fonts by description. The compiler turns it into skin file bytes; the dumper turns them back.
#include "ui/draw/colour.h"
#include "ui/skin/skin_file.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace skin_tools {

struct PictureProperty {
    std::u16string name;
    std::u16string picture;
    std::uint16_t points[8] = {}; // source min, inner min, inner max, source max
    bool stretch = false;
};

struct Element {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::int32_t>> integers;
    std::vector<std::pair<std::u16string, std::pair<std::int16_t, std::int16_t>>> points;
    std::vector<std::pair<std::u16string, std::u16string>> strings;
    std::vector<PictureProperty> pictures;
    std::vector<std::pair<std::u16string, ui::Colour>> colors;
    std::vector<std::pair<std::u16string, std::u16string>> fonts; // property, description
};

struct Form : Element {
    std::vector<Element> controls;
    std::vector<std::pair<std::u16string, std::u16string>> autos; // control, class
};

struct SkinSource {
    std::u16string name;
    std::u16string devices;
    std::vector<ui::SkinResolution> resolutions;
    std::vector<std::u16string> pictures;
    std::vector<std::u16string> fonts;
    std::vector<Form> forms;
    std::vector<Element> globals;
};

// Sorts every list the file keeps in name order, so that equal skins compare equal.
void canonicalise(SkinSource& source);

// The skin file bytes; false with a message naming the first fault when the source would make a
// broken skin.
bool compile_skin(SkinSource source, std::vector<std::uint8_t>& out, std::string& error);

// The source of a skin file; false with a message when the file is not a readable skin.
bool decompile_skin(const std::vector<std::uint8_t>& bytes, SkinSource& out, std::string& error);

// A form's kind: its name up to the first ".".
std::u16string form_kind(const std::u16string& form_name);

} // namespace skin_tools
