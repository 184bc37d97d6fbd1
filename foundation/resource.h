#pragma once
// Byte sources and sinks through which every stored format of the system is read and written.

namespace liba {

// A readable, seekable byte source. Positions and sizes are 32-bit.
class ResourceReader {
public:
    virtual int read(void* buffer, int count) = 0;
    virtual int skip(int count) = 0;
    virtual bool is_open() = 0;
    virtual int size() = 0;
    virtual bool seek(int position) = 0;
    virtual int tell() = 0;
    virtual ~ResourceReader() = default;
};

// A writable, seekable byte sink. Objects implementing both interfaces are destroyed through
// their ResourceReader side.
class ResourceWriter {
public:
    virtual int write(const void* data, int count) = 0;
    virtual bool is_open() = 0;
    virtual int size() = 0;
    virtual bool seek(int position) = 0;
    virtual int tell() = 0;

protected:
    ~ResourceWriter() = default;
};

} // namespace liba
