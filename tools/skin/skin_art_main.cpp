// talkmesh-skin-art DESCRIPTION OUTPUT_FOLDER: writes the pictures a description lists.
#include "tools/skin/host_file.h"
#include "tools/skin/skin_art.h"

#include <cstdio>
#include <string>

// The exit code is 2 for wrong usage and 1 for a failed read, parse or write. The first failed
// write ends the run, so files written before it stay in the folder.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: talkmesh-skin-art DESCRIPTION OUTPUT_FOLDER\n");
        return 2;
    }
    std::vector<std::uint8_t> text;
    std::string error;
    if (!skin_tools::read_host_file(argv[1], text, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<skin_tools::ArtPicture> pictures;
    // The whole description is parsed before the first file is written, so a mistake on its last
    // line leaves the folder untouched.
    if (!skin_tools::parse_art(std::string(text.begin(), text.end()), pictures, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string folder = argv[2];
    auto write = [](const std::string& path, const std::vector<std::uint8_t>& bytes) {
        if (skin_tools::write_host_file(path, bytes))
            return true;
        std::fprintf(stderr, "%s: cannot write\n", path.c_str());
        return false;
    };
    for (const auto& p : pictures)
        for (int scale : {1, 2}) {
            // A picture named "ok" gives ok.bmp at scale 1 and ok_x2.bmp at scale 2; its masks add
            // "_8" after the scale part, as in ok_x2_8.bmp.
            const std::string base = folder + "/" + p.name + (scale == 2 ? "_x2" : "");
            if (!write(base + ".bmp", skin_tools::render_art(p, scale)))
                return 1;
            const std::vector<std::uint8_t> mask = skin_tools::render_alpha_mask(p, scale);
            if (!mask.empty() && !write(base + "_8.bmp", mask))
                return 1;
        }
    return 0;
}
