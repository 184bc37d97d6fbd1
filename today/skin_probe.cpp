/*
 * Judges a skin file by its header alone. The path is first walked as a package, where the first
 * entry with the skin extension supplies the bytes; if the walk finds none, they come from the
 * start of the file itself. ui::SkinFile then decides whether they hold a header, and
 * check_skin_file() matches it against the name and screen.
 */
#include "today/skin_probe.h"

#include "foundation/file.h"
#include "foundation/path.h"
#include "today/package_reader.h"
#include "ui/skin/skin_format.h"
#include "ui/skin/skin_selection.h"

#include <cstdint>
#include <vector>

namespace today {

namespace {

constexpr int kHeaderSize = int(ui::skin::kHeaderSize);

bool read_header_bytes(liba::ResourceReader& reader, std::vector<std::uint8_t>& bytes) {
    bytes.assign(std::size_t(kHeaderSize), 0);
    // A short read counts as failure, so a partly filled header is never parsed.
    return reader.read(bytes.data(), kHeaderSize) == kHeaderSize;
}

} // namespace

std::u16string extension_part(const std::u16string& name) {
    int pos = os::extension_pos(name);
    // The bound keeps substr() from throwing; a name ending in its dot still gives an empty
    // string.
    if (pos < 0 || std::size_t(pos) >= name.size())
        return {};
    return name.substr(std::size_t(pos) + 1);
}

ProbedSkinHeader probe_skin_header(const std::u16string& path) {
    ProbedSkinHeader probed;
    std::vector<std::uint8_t> bytes;
    bool read = false;
    PackageReader package(path);
    for (;;) {
        std::u16string name = package.next_entry();
        // A plain skin ends up here at once, as it doesn't begin with a local header signature.
        if (name.empty()) {
            os::File file(path, os::File::READ);
            read = read_header_bytes(file, bytes);
            break;
        }
        if (os::paths_equal(extension_part(name), u"skin")) {
            // Needs no seek: next_entry() left the file at the entry's first byte.
            read = read_header_bytes(package, bytes);
            probed.packaged = true;
            break;
        }
    }
    if (!read)
        return probed;
    ui::SkinFile file{ui::SkinBytes(std::move(bytes))};
    if (file.has_header()) {
        probed.header = file.header();
        probed.valid = true;
    }
    return probed;
}

bool check_skin_file(const std::u16string& path, const std::u16string& skin_name, ui::Point screen,
                     bool smartphone) {
    ProbedSkinHeader probed = probe_skin_header(path);
    // The skin loader reads plain skin files only, so a packaged skin would pass here and then
    // fail to load.
    if (!probed.valid || probed.packaged)
        return false;
    // Both exist only to complete the call; the answer is its return value.
    int scale;
    ui::Point resolution;
    return ui::choose_resolution(&probed.header, skin_name, screen, smartphone, scale, resolution);
}

} // namespace today
