// talkmesh-skin-compiler SOURCE.xml OUTPUT.skin: compiles a readable skin source, refusing any
// that would make a broken skin.
#include "platform/com.h"
#include "tools/skin/host_file.h"
#include "tools/skin/skin_xml.h"

#include <cstdio>
#include <string>

// The exit code is 2 for wrong usage and 1 for any other failure.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: talkmesh-skin-compiler SOURCE.xml OUTPUT.skin\n");
        return 2;
    }
    // COM must be set up on a thread before COM objects are created there, so this comes ahead of
    // the parsing.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::vector<std::uint8_t> text;
    std::string error;
    if (!skin_tools::read_host_file(argv[1], text, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    skin_tools::SkinSource source;
    std::vector<std::uint8_t> bytes;
    // Compiling is skipped when parsing fails, so error holds the message of the step that failed.
    // The output is opened only after both succeed, so a refused source doesn't replace an earlier
    // skin.
    if (!skin_tools::parse_skin_xml(skin_tools::from_utf8(std::string(text.begin(), text.end())),
                                    source, error) ||
        !skin_tools::compile_skin(source, bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!skin_tools::write_host_file(argv[2], bytes)) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
