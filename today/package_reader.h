#pragma once
// A windowed reader over a ZIP package: it walks the local file headers one by one and confines
// every read to the data of the stored entry it stands on.
#include "foundation/file.h"
#include "foundation/resource.h"

#include <cstdint>
#include <string>

namespace today {

class PackageReader : public liba::ResourceReader, public liba::ResourceWriter {
public:
    explicit PackageReader(const std::u16string& path);
    ~PackageReader() override = default;

    int read(void* buffer, int count) override;
    int skip(int count) override;
    bool is_open() override;
    int size() override;
    // Positions inside the window; a position past its end clamps to the end.
    bool seek(int position) override;
    int tell() override;
    int write(const void* data, int count) override;
    std::uint32_t window_start() const { return window_start_; }

    // Straight from the file, outside the window; 0 when fewer bytes come.
    std::uint32_t read_u32();
    std::uint16_t read_u16();

    // The next stored entry's name, its data becoming the window; empty when there is none. A
    // compressed entry, or one whose headers or data do not fit in the file, ends the walk, so
    // each header lies after the one before and the walk always ends.
    std::u16string next_entry();

private:
    int window_left() const { return int(window_size_ - tell_); }

    os::File file_;
    std::uint32_t next_header_ = 0;
    std::uint32_t tell_ = 0;
    std::uint32_t window_start_ = 0;
    std::uint32_t window_size_ = 0;
    bool ended_ = false;
};

} // namespace today
