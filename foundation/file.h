#pragma once
// Files over platform file handles. Paths may begin with a path macro and use "/".
#include "foundation/resource.h"

#include "platform/types.h"

#include <string>

namespace os {

class File : public liba::ResourceReader, public liba::ResourceWriter {
public:
    enum Mode { READ = 0, WRITE = 1, APPEND = 2, READ_WRITE = 3 };

    File(const std::u16string& path, int mode);
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int read(void* buffer, int count) override;
    int skip(int count) override;
    bool is_open() override;
    int size() override;
    bool seek(int position) override;
    int tell() override;
    int write(const void* data, int count) override;
    bool set_size(int size);
    void flush();
    void close();

private:
    HANDLE handle_;
};

} // namespace os
