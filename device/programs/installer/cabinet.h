#pragma once
// Cabinet files, the handheld's package format: one uncompressed folder of named files, each
// data block with its checksum. Names are UTF-8 and may hold "\" between folders.
#include <string>
#include <string_view>
#include <vector>

namespace installer {

struct CabinetFile {
    std::string name;
    std::string data;
};

// The whole cabinet; the files must be fewer than 65536 and hold less than 4 GiB in all.
std::string write_cabinet(const std::vector<CabinetFile>& files);

// The files of a cabinet in their stored order, or false with a reason when it is damaged. The
// folders' data and each folder's files must follow one another without overlap, so the files
// read never hold more than `bytes`.
bool read_cabinet(std::string_view bytes, std::vector<CabinetFile>& files, std::string& error);

} // namespace installer
