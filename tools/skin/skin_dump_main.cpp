// talkmesh-skin-dump INPUT.skin [OUTPUT.xml]: writes a skin file back as its readable source (to
// standard output without OUTPUT).
#include "platform/com.h"
#include "tools/skin/host_file.h"
#include "tools/skin/skin_xml.h"

#include <cstdio>
#include <string>

// Exits with 2 for a wrong argument count, 1 when INPUT cannot be read or decoded or OUTPUT cannot
// be written, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: talkmesh-skin-dump INPUT.skin [OUTPUT.xml]\n");
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!skin_tools::read_host_file(argv[1], bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    skin_tools::SkinSource source;
    if (!skin_tools::decompile_skin(bytes, source, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The XML is UTF-16 in memory but declares utf-8, so it must pass through to_utf8 before it
    // leaves the program.
    std::string text = skin_tools::to_utf8(skin_tools::write_skin_xml(source));
    if (argc == 2) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    // write_host_file takes bytes and gives no message of its own, so the text is copied into a
    // vector and the fault is named here.
    if (!skin_tools::write_host_file(argv[2],
                                     std::vector<std::uint8_t>(text.begin(), text.end()))) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
