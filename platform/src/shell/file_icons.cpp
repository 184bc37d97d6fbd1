// The icons of files, one small picture per kind of file, and BMP files as DIB sections. The
// pictures are the device's: "\Windows\Icons\<kind>.bmp" (and "<kind>_x2.bmp" for screens of
// 144 dpi and more), each with its opacity in "<kind>_8.bmp" where its corners are round.
#include "../files/beneath.h"
#include "../files/device_root.h"
#include "../gdi/display.h"
#include "../gdi/gdi_objects.h"
#include "../imaging/bmp_reader.h"
#include "associations.h"
#include "shell_paths.h"

#include "platform/gdi.h"
#include "platform/shell.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace platform {
namespace {

// Indexed by the SHELL_ICON_ kind in kind_picture, so the order must match the values of those
// constants. SHELL_ICON_NONE has no entry and must be kept out by the caller.
constexpr const char16_t* kIconNames[] = {u"folder", u"program", u"document", u"webpage",
                                          u"cabinet"};
// Picture files larger than this are not icons or bitmaps the shell loads.
constexpr std::size_t kLargestPicture = 16u << 20;

std::optional<std::string> read_file(const std::u16string& path) {
    std::optional<HostPath> mapped = map_path(path);
    if (!mapped || !mapped->exists)
        return std::nullopt;
    return read_small_file(mapped->relative, kLargestPicture);
}

// A missing file, one that cannot be read within the size limit and one that is not a readable BMP
// all come back as nothing.
std::optional<imaging::DecodedImage> read_picture(const std::u16string& path) {
    const std::optional<std::string> bytes = read_file(path);
    imaging::DecodedImage image;
    if (!bytes ||
        imaging::read_bmp(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(),
                          imaging::DecodeLimits{}, image) != imaging::BmpStatus::ok)
        return std::nullopt;
    return image;
}

// The kind of the file at a handheld path; nothing when there is no such file.
std::optional<int> kind_of(const std::u16string& path, bool through_shortcut = true) {
    std::optional<HostPath> mapped = map_path(path);
    if (!mapped || !mapped->exists)
        return std::nullopt;
    struct stat st;
    if (!stat_beneath(mapped->relative, st))
        return std::nullopt;
    // Folders are settled before the extension is looked at, so a folder named "a.exe" is still a
    // folder.
    if (S_ISDIR(st.st_mode))
        return SHELL_ICON_FOLDER;
    const std::u16string_view extension = extension_of(path);
    if (names_equal(extension, u".lnk")) {
        std::u16string target, arguments;
        if (!through_shortcut || !read_shortcut(mapped->relative, target, arguments))
            return SHELL_ICON_NONE;
        // The target is looked at with through_shortcut false, so a shortcut to a shortcut has no
        // icon and two that name each other cannot recurse forever. A missing target gives
        // SHELL_ICON_NONE instead of nothing, because the shortcut itself does exist.
        return kind_of(with_folder(target), false).value_or(SHELL_ICON_NONE);
    }
    if (names_equal(extension, u".exe"))
        return SHELL_ICON_PROGRAM;
    const std::optional<std::u16string> class_name = document_class(extension);
    if (class_name && names_equal(*class_name, u"htmlfile"))
        return SHELL_ICON_WEB_PAGE;
    if (class_name && names_equal(*class_name, u"cabfile"))
        return SHELL_ICON_CABINET;
    // Any other extension counts as a document only when its class has an open command; a class
    // name alone is not enough.
    return open_command(extension) ? SHELL_ICON_DOCUMENT : SHELL_ICON_NONE;
}

// The pixels of a kind's icon at the screen's density, 0xAARRGGBB; read once per process.
std::optional<gdi::IconObject> kind_picture(int kind) {
    static std::mutex lock;
    static std::map<std::pair<int, bool>, std::optional<gdi::IconObject>> cache;
    const bool large = gdi::display_mode().dpi >= 144;
    // Held while the files are read as well, so two threads asking for the same icon load it once.
    std::lock_guard<std::mutex> guard(lock);
    // The empty entry goes in before loading. When the picture cannot be read it stays empty, so
    // the failure is remembered and the files are not tried again. Each density has its own entry.
    auto [it, fresh] = cache.try_emplace({kind, large});
    if (!fresh)
        return it->second;
    const std::u16string stem =
        u"\\Windows\\Icons\\" + std::u16string(kIconNames[kind]) + (large ? u"_x2" : u"");
    std::optional<imaging::DecodedImage> colour = read_picture(stem + u".bmp");
    if (!colour)
        return std::nullopt;
    const std::optional<imaging::DecodedImage> opacity = read_picture(stem + u"_8.bmp");
    // An opacity picture of another size is ignored and the icon is fully opaque; the loop below
    // indexes both pictures with the same i.
    const bool masked =
        opacity && opacity->width == colour->width && opacity->height == colour->height;
    std::vector<std::uint32_t> pixels(colour->pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The lowest byte of the opacity pixel is the alpha. Opacity 0x808080 over colour 0x123456
        // gives 0x80123456.
        const std::uint32_t alpha = masked ? (opacity->pixels[i] & 0xFF) : 0xFF;
        pixels[i] = (alpha << 24) | (colour->pixels[i] & 0xFFFFFF);
    }
    it->second.emplace(colour->width, colour->height, std::move(pixels));
    return it->second;
}

} // namespace
} // namespace platform

using namespace platform;

DWORD_PTR SHGetFileInfo(LPCWSTR path, DWORD, SHFILEINFO* info, UINT size, UINT flags) {
    if (!path || !info || size < sizeof(SHFILEINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::optional<int> kind = kind_of(path);
    if (!kind) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    info->hIcon = nullptr;
    info->iIcon = *kind;
    // A kind without a picture leaves hIcon null, yet the call succeeds, since iIcon is already
    // known. kind_picture returns a copy of the cached icon, so every handle gets an object of its
    // own.
    if ((flags & SHGFI_ICON) && *kind != SHELL_ICON_NONE) {
        if (std::optional<gdi::IconObject> picture = kind_picture(*kind))
            info->hIcon = static_cast<HICON>(
                gdi::insert_object(std::make_shared<gdi::IconObject>(std::move(*picture))));
    }
    SetLastError(ERROR_SUCCESS);
    return 1;
}

HBITMAP SHLoadDIBitmap(LPCWSTR path) {
    // A null path is reported just like a file that cannot be loaded, as ERROR_FILE_NOT_FOUND.
    const std::optional<imaging::DecodedImage> image = path ? read_picture(path) : std::nullopt;
    if (!image) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image->width;
    // A negative height makes the section top-down, its first row being the top one, so the
    // decoded rows go in without being flipped.
    info.bmiHeader.biHeight = -image->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return nullptr;
    // At 32 bits a pixel the rows need no padding, so one copy covers the whole picture.
    std::memcpy(bits, image->pixels.data(), image->pixels.size() * sizeof(std::uint32_t));
    return bitmap;
}
