#pragma once
// Writing RIFF/WAVE PCM files: a filter that stores every buffer pushed through it and passes the
// buffer on unchanged. The file is created with the format of the first buffer; buffers of
// another format are left out. The header gets its final sizes when the writer is destroyed.
#include "voice/pcm_filter.h"
#include "voice/wave_header.h"

#include "foundation/file.h"

#include <memory>
#include <string>

namespace voice {

class WaveWriterBase : public PcmFilter {
public:
    ~WaveWriterBase() override;

    // False once creating the file, its header or a buffer failed; later buffers only pass.
    bool is_ok();
    // Bytes of samples written.
    uint32_t data_bytes();

protected:
    explicit WaveWriterBase(const std::u16string& path);

    PcmBuffer transform(const PcmBuffer& buffer) override;
    virtual void set_format(const PcmBuffer& buffer) = 0;
    virtual bool write(const PcmBuffer& buffer) = 0;

    std::u16string path_;
    std::unique_ptr<os::File> file_; // absent until the first buffer
    bool status_ = true;
    WaveHeader header_;
    uint32_t frames_written_ = 0;
};

class WaveFileWriter : public WaveWriterBase {
public:
    // With append, continues a file whose header reads and whose samples begin at byte 44 after a
    // 16-byte "fmt " chunk; any other file is left alone and nothing is written.
    explicit WaveFileWriter(const std::u16string& path, bool append = false);

    uint32_t bit_rate();

protected:
    void set_format(const PcmBuffer& buffer) override;
    bool write(const PcmBuffer& buffer) override;
};

} // namespace voice
