// Installed faces: matched by fontconfig, rendered by FreeType.
#include "face.h"

#include "../kernel/utf8.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#include <sanitizer/lsan_interface.h>
#define TALKMESH_LEAK_CHECKS 1
#endif
#endif

namespace platform::fonts {
namespace {

// FreeType's library object and fontconfig are shared by every font: creating and freeing faces
// goes through this lock. Rendering with one face is serialised by its font.
std::mutex& library_mutex() {
    // Never deleted, so a face destroyed while the process exits can still lock it.
    static std::mutex* m = new std::mutex;
    return *m;
}

// Call with library_mutex held. Initialisation is tried once, and a failure is remembered as null,
// so later opens fail as well.
FT_Library library_locked() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            return FT_Library(nullptr);
        return l;
    }();
    return library;
}

// Loads fontconfig's configuration once. Its configuration parser loses a few blocks on every
// load; they are not ours to free, so the leak checker is told to look away.
bool fontconfig_ready_locked() {
    static bool ready = [] {
#ifdef TALKMESH_LEAK_CHECKS
        // Must be paired with the enable call below, or later leaks on this thread would go
        // unreported too.
        __lsan_disable();
#endif
        bool ok = FcInit() == FcTrue;
#ifdef TALKMESH_LEAK_CHECKS
        __lsan_enable();
#endif
        return ok;
    }();
    return ready;
}

struct Match {
    std::string file;
    int index = 0;
    // What the matched face has by itself; InstalledFace synthesises only what was requested and
    // is absent here.
    bool bold = false;
    bool italic = false;
};

// The named family first, then any sans face, so an unknown name never lands on a serif or
// symbol font.
bool match_face_locked(const FaceRequest& request, Match& match) {
    if (!fontconfig_ready_locked())
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    std::string name = to_utf8(request.name);
    if (!name.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects a pattern that has been through both substitutions: the configured rules
    // first, then defaults for what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return false;
    FcChar8* file = nullptr;
    bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        // The string belongs to `found`, so it is copied before that pattern is destroyed.
        match.file = reinterpret_cast<const char*>(file);
        int value = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &value) == FcResultMatch)
            match.index = value;
        // Demibold already counts as bold, which keeps such a face from being thickened a second
        // time.
        if (FcPatternGetInteger(found, FC_WEIGHT, 0, &value) == FcResultMatch)
            match.bold = value >= FC_WEIGHT_DEMIBOLD;
        // Oblique counts as italic as well, so a face that already leans is not sheared.
        if (FcPatternGetInteger(found, FC_SLANT, 0, &value) == FcResultMatch)
            match.italic = value != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(found);
    return ok;
}

int round_to_int(double v) {
    return int(std::lround(v));
}

class InstalledFace : public Face {
public:
    // Takes ownership of `face`. Font-unit measures are gathered first, then a single scale turns
    // them into pixels.
    InstalledFace(FT_Face face, const FaceRequest& request, const Match& match)
        : face_(face), embolden_(request.bold && !match.bold),
          slant_(request.italic && !match.italic), antialiased_(request.antialiased) {
        double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
        double ascender = face->ascender, descender = -double(face->descender);
        double average = 0;
        // FreeType marks a missing OS/2 table with version 0xFFFF. When present, its Windows
        // ascent and descent replace the face's general ones, unless both are 0.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF) {
            if (os2->usWinAscent + os2->usWinDescent > 0) {
                ascender = os2->usWinAscent;
                descender = os2->usWinDescent;
            }
            average = os2->xAvgCharWidth;
        }
        // The sum is a divisor below, so a face without usable heights gets a plain 80 to 20
        // split.
        if (ascender + descender <= 0) {
            ascender = upem * 0.8;
            descender = upem * 0.2;
        }
        double em;
        // With 2048 units per em, ascent 1854 and descent 434, height -16 makes the em 16 pixels
        // and the cell 14 + 3. Height 16 instead shrinks the em to about 14.3 so that the cell, 13
        // + 3, fills 16.
        if (request.height < 0)
            em = -request.height;
        else if (request.height > 0)
            em = request.height * upem / (ascender + descender);
        else
            em = kDefaultCharacterHeight;
        double scale = em / upem;
        // The size is in 64ths of a point, and at 72 dpi a point is one pixel, so `em` is passed
        // on in pixels.
        FT_Set_Char_Size(face_, 0, FT_F26Dot6(std::lround(em * 64)), 72, 72);
        metrics_.ascent = round_to_int(ascender * scale);
        // For a cell height the descent is the remainder, so both parts add up to the request
        // exactly; rounding each alone could miss by a row.
        metrics_.descent =
            request.height > 0 ? request.height - metrics_.ascent : round_to_int(descender * scale);
        int em_pixels = round_to_int(em);
        metrics_.internal_leading = metrics_.ascent + metrics_.descent - em_pixels;
        if (metrics_.internal_leading < 0)
            metrics_.internal_leading = 0;
        metrics_.average_width = round_to_int(average * scale);
        metrics_.max_width = round_to_int(face->max_advance_width * scale) + (embolden_ ? 1 : 0);
        // Without an average from the OS/2 table, half the em rounded up stands in: 15 pixels give
        // 8.
        if (metrics_.average_width <= 0)
            metrics_.average_width = (em_pixels + 1) / 2;
        // FreeType counts upwards from the baseline, so a position below it is negative and the
        // sign is turned.
        int offset = round_to_int(-face->underline_position * scale);
        metrics_.underline_offset = offset < 1 ? 1 : offset;
        int thickness = round_to_int(face->underline_thickness * scale);
        metrics_.underline_thickness = thickness < 1 ? 1 : thickness;
        if (slant_) {
            // In 16.16 fixed point 0x3800 is about 0.22, so a point 10 pixels above the baseline
            // moves about 2 to the right. The transform stays with the face and acts on later
            // glyph loads.
            FT_Matrix shear{0x10000, 0x3800, 0, 0x10000};
            FT_Set_Transform(face_, &shear, nullptr);
        }
    }

    ~InstalledFace() override {
        // Closing a face changes the shared library object, so it needs the same lock as opening
        // one.
        std::lock_guard<std::mutex> guard(library_mutex());
        FT_Done_Face(face_);
    }

    const FaceMetrics& metrics() const override { return metrics_; }

    Glyph render(char32_t code) override {
        Glyph glyph;
        FT_Int32 flags =
            FT_LOAD_DEFAULT | (antialiased_ ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
        // A character that cannot be loaded or rendered yields an empty glyph with advance 0, so
        // text simply continues after it.
        if (FT_Load_Char(face_, code, flags) != 0)
            return glyph;
        FT_GlyphSlot slot = face_->glyph;
        // Thickening works on the outline and can widen the advance, so it comes before rendering
        // and before the advance is read.
        if (embolden_)
            FT_GlyphSlot_Embolden(slot);
        if (FT_Render_Glyph(slot, antialiased_ ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
            return glyph;
        // The advance is in 64ths of a pixel and adding 32 rounds to the nearest: 544, or 8.5
        // pixels, gives 9.
        glyph.advance = int((slot->advance.x + 32) >> 6);
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = int(bitmap.width);
        glyph.rows = int(bitmap.rows);
        glyph.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.rows), 0);
        for (int y = 0; y < glyph.rows; ++y) {
            // Rows lie `pitch` bytes apart, which may be more than their pixels need.
            const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
            for (int x = 0; x < glyph.width; ++x) {
                std::uint8_t value;
                // Mono bitmaps pack eight pixels to a byte, leftmost in the highest bit: x = 10
                // reads byte 1 with mask 0x20.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                    value = row[x];
                else
                    value = 0;
                glyph.coverage[std::size_t(y) * std::size_t(glyph.width) + std::size_t(x)] = value;
            }
        }
        return glyph;
    }

private:
    FT_Face face_;
    bool embolden_;
    bool slant_;
    bool antialiased_;
    FaceMetrics metrics_;
};

} // namespace

std::unique_ptr<Face> open_installed_face(const FaceRequest& request) {
    std::lock_guard<std::mutex> guard(library_mutex());
    FT_Library library = library_locked();
    if (!library)
        return nullptr;
    Match match;
    if (!match_face_locked(request, match))
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, match.file.c_str(), match.index, &face) != 0)
        return nullptr;
    // A bitmap-only face has no outline to scale, thicken or shear. No InstalledFace owns it yet,
    // so it is closed here.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    // The new object now closes the face. Its destructor takes library_mutex, which is not
    // recursive, so an InstalledFace must not be destroyed while that lock is held.
    return std::make_unique<InstalledFace>(face, request, match);
}

} // namespace platform::fonts
