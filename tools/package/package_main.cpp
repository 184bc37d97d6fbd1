// talkmesh-package <package list> <cabinet>: makes a package from the list the build writes.
// The list is a setup manifest whose "File" lines add "|<host file>" after the handheld name,
// and whose "Tree=<handheld folder>|<host folder>" lines stand for every file of a build folder
// (its build stamps left out). The cabinet holds "setup.manifest" first, then the files.
#include "device/programs/installer/cabinet.h"
#include "device/programs/installer/setup_manifest.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// An empty file counts as read and leaves `out` empty; false means it could not be opened or the
// stream broke while reading.
bool read_host(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int refuse(const std::string& why) {
    std::fprintf(stderr, "talkmesh-package: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: talkmesh-package <package list> <cabinet>\n", stderr);
        return 2;
    }
    std::string list;
    if (!read_host(argv[1], list))
        return refuse(std::string("cannot read ") + argv[1]);

    std::string manifest_text;
    // The manifest has to be the first file, but its text is known only after every list line is
    // handled, so an empty entry keeps its place until then.
    std::vector<installer::CabinetFile> files{{installer::kManifestName, ""}};
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        const bool file = line.rfind("File=", 0) == 0;
        const bool tree = line.rfind("Tree=", 0) == 0;
        const std::size_t bar = line.find('|');
        // Anything without a bar goes into the manifest text unchanged, even a "File=" or "Tree="
        // line; read_manifest judges it later.
        if ((!file && !tree) || bar == std::string::npos) {
            manifest_text += line + "\n";
            continue;
        }
        // Both prefixes are five characters long. In "File=\Windows\a.dll|build/a.dll" the bar is
        // at 19, so the name is the 14 characters from 5.
        const std::string name = line.substr(5, bar - 5);
        const fs::path host = line.substr(bar + 1);
        std::vector<std::pair<std::string, fs::path>> found;
        if (file) {
            found.emplace_back(name, host);
        } else {
            std::error_code error;
            // Takes the files directly in the folder and does not descend into subfolders. A
            // folder that cannot be opened yields no entries and sets `error`, tested after the
            // loop.
            for (const auto& entry : fs::directory_iterator(host, error))
                if (entry.is_regular_file() && entry.path().extension() != ".stamp")
                    found.emplace_back(name + "\\" + entry.path().filename().string(),
                                       entry.path());
            if (error)
                return refuse("cannot list " + host.string());
            // Directory order is unspecified; sorting by handheld name keeps the manifest and the
            // cabinet in the same order from build to build.
            std::sort(found.begin(), found.end());
        }
        for (auto& [handheld, path] : found) {
            installer::CabinetFile f{handheld, ""};
            if (!read_host(path, f.data))
                return refuse("cannot read " + path.string());
            manifest_text += "File=" + handheld + "\n";
            files.push_back(std::move(f));
        }
    }
    installer::SetupManifest manifest;
    std::string error;
    if (!installer::read_manifest(manifest_text, manifest, error))
        return refuse(std::string(argv[1]) + ": " + error);
    // The stored manifest is written anew from the parsed one, so the host paths and the list's
    // own layout do not reach the cabinet.
    files[0].data = installer::write_manifest(manifest);

    const std::string cabinet = installer::write_cabinet(files);
    const fs::path out = argv[2];
    // The cabinet is written beside its target and renamed over it once whole, so a failed write
    // leaves an earlier cabinet in place. The inner block closes the stream before the rename.
    const fs::path temporary = out.string() + ".new";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream.write(cabinet.data(), std::streamsize(cabinet.size()));
        if (!stream.flush())
            return refuse("cannot write " + temporary.string());
    }
    std::error_code error_code;
    fs::rename(temporary, out, error_code);
    if (error_code)
        return refuse("cannot write " + out.string());
    return 0;
}
