/*
 * Builds font objects from LOGFONTW descriptions and measures UTF-16 text with them.
 * CreateFontIndirectW() checks the description, opens a face for it and puts the font in the GDI
 * object table, while default_font() does the same once for a shared stock font. Widths and
 * drawing go through one cache of rendered glyphs per font, which fills on first use and is
 * guarded by the font's own mutex, held by the caller.
 */
#include "text_font.h"

#include "platform/errors.h"

#include <cstdlib>

namespace platform::fonts {
namespace {

constexpr LONG kHeightLimit = 4096;

std::unique_ptr<Face> open_face(const LOGFONTW& description) {
    FaceRequest request;
    // The test face name is matched before any installed face is looked for, so its result does
    // not depend on the machine's fonts. Weight becomes a yes or no: 500 is regular, 600 is bold.
    request.name = description.lfFaceName;
    request.height = description.lfHeight;
    request.bold = description.lfWeight >= 600;
    request.italic = description.lfItalic != 0;
    request.antialiased = description.lfQuality != NONANTIALIASED_QUALITY;
    if (request.name == kTestFixedFaceName)
        return make_fixed_face(request);
    std::unique_ptr<Face> face = open_installed_face(request);
    // With no installed face at all, text still draws and measures, in blocks.
    return face ? std::move(face) : make_fixed_face(request);
}

bool is_control(char32_t code) {
    return code < 0x20 || code == 0x7F;
}

} // namespace

TextFont::TextFont(const LOGFONTW& description, std::unique_ptr<Face> face)
    : description_(description), face_(std::move(face)) {}

const Glyph& TextFont::glyph(char32_t code) {
    // The returned reference stays good while later characters are added, because unordered_map
    // does not move its elements when it rehashes.
    auto it = glyphs_.find(code);
    if (it == glyphs_.end())
        it = glyphs_.emplace(code, is_control(code) ? Glyph{} : face_->render(code)).first;
    return it->second;
}

int TextFont::width(const char16_t* text, std::size_t length) {
    long long total = 0;
    for (std::size_t i = 0; i < length;)
        total += glyph(next_code_point(text, length, i)).advance;
    // The sum is capped so that two widths can still be added in an int: twice 0x3FFFFFFF is
    // 0x7FFFFFFE.
    return total > 0x3FFFFFFF ? 0x3FFFFFFF : int(total);
}

std::shared_ptr<TextFont> default_font() {
    static std::shared_ptr<TextFont> font = [] {
        LOGFONTW description{};
        description.lfWeight = FW_NORMAL;
        auto f = std::make_shared<TextFont>(description, open_face(description));
        f->stock = true;
        gdi::insert_object(f);
        return f;
    }();
    return font;
}

char32_t next_code_point(const char16_t* text, std::size_t length, std::size_t& i) {
    char32_t c = text[i++];
    // Needs i < length on entry. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600; a high surrogate in the last position has no partner and falls through to U+FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i < length && text[i] >= 0xDC00 && text[i] < 0xE000)
        return 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i++]) - 0xDC00);
    if (c >= 0xD800 && c < 0xE000)
        return 0xFFFD;
    return c;
}

} // namespace platform::fonts

namespace platform::gdi {

std::shared_ptr<GdiObject> stock_font() {
    return fonts::default_font();
}

} // namespace platform::gdi

using namespace platform::fonts;

HFONT CreateFontIndirectW(const LOGFONTW* description) {
    if (!description || description->lfHeight < -kHeightLimit ||
        description->lfHeight > kHeightLimit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool terminated = false;
    // The face name is later read up to its terminator, so an array filled to its last element is
    // refused.
    for (WCHAR c : description->lfFaceName)
        terminated = terminated || c == 0;
    if (!terminated) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto font = std::make_shared<TextFont>(*description, open_face(*description));
    return static_cast<HFONT>(platform::gdi::insert_object(std::move(font)));
}
