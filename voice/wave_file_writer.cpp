/*
 * Stores the PCM buffers pushed through a filter in a WAV file on disk. The first storable buffer
 * makes transform() fix the format, create the file and write a provisional header; write() then
 * adds samples and keeps the data size and frame count in step. The destructor goes back to byte 0
 * to write the final sizes. An append constructor that succeeds has already set file_, so
 * transform() goes straight to adding samples.
 */
#include "voice/wave_file_writer.h"

#include <algorithm>
#include <climits>

namespace voice {
namespace {

// A format the 44-byte header can hold and whose frames have a size.
bool writable(const PcmFormat& format) {
    // put16() keeps only the low 16 bits of these fields, so anything above 0xFFFF would be stored
    // as a different number.
    return format.block_align() > 0 && format.sample_rate > 0 && format.channels <= 0xFFFF &&
           format.bits_per_sample <= 0xFFFF && format.block_align() <= 0xFFFF;
}

} // namespace

WaveWriterBase::WaveWriterBase(const std::u16string& path) : path_(path) {}

WaveWriterBase::~WaveWriterBase() {
    // No file was taken on: no storable buffer came, or the append was refused.
    if (!file_)
        return;
    // The RIFF size leaves out its own 8-byte tag and size: 1,000 bytes of samples give 44 + 1000
    // - 8 = 1036.
    header_.riff_size = header_.data_offset + header_.data_size - 8;
    if (file_->seek(0))
        header_.write(*file_);
    file_->close();
}

bool WaveWriterBase::is_ok() {
    os::ScopeLock guard(&lock());
    return status_;
}

uint32_t WaveWriterBase::data_bytes() {
    os::ScopeLock guard(&lock());
    return header_.channels * ((header_.bits_per_sample + 7) / 8) * frames_written_;
}

PcmBuffer WaveWriterBase::transform(const PcmBuffer& buffer) {
    os::ScopeLock guard(&lock());
    if (!status_)
        return buffer;
    if (!file_) {
        // Something without a frame size is not audio to store (and would divide by zero).
        if (!writable(buffer.format()))
            return buffer;
        set_format(buffer);
        file_ = std::make_unique<os::File>(path_, os::File::WRITE);
        status_ = header_.write(*file_);
    }
    if (status_)
        status_ = write(buffer);
    return buffer;
}

WaveFileWriter::WaveFileWriter(const std::u16string& path, bool append) : WaveWriterBase(path) {
    if (!append)
        return;
    // Stays false until every step below succeeds, so an early return leaves a writer that only
    // passes buffers on.
    status_ = false;
    auto file = std::make_unique<os::File>(path, os::File::READ_WRITE);
    WaveHeader header;
    // The destructor writes a fixed 44-byte header, which would overwrite samples or other chunks
    // in any other layout.
    if (header.read(*file) != nullptr || header.data_offset != kCanonicalDataOffset ||
        header.fmt_size != 16)
        return;
    const int64_t rest = std::max<int64_t>(0, int64_t{file->size()} - header.data_offset);
    int64_t bytes = header.data_size > 0 ? std::min<int64_t>(header.data_size, rest) : rest;
    // With 4-byte frames, 1,003 bytes become 1,000 and the file is cut to 1,044, so new frames
    // start aligned and anything after the samples is dropped.
    bytes -= bytes % header.block_align;
    header.data_size = static_cast<uint32_t>(bytes);
    const int end = static_cast<int>(header.data_offset + bytes);
    if (!file->set_size(end) || !file->seek(end))
        return;
    header_ = header;
    frames_written_ = header.data_size / header.block_align;
    file_ = std::move(file);
    status_ = true;
}

uint32_t WaveFileWriter::bit_rate() {
    os::ScopeLock guard(&lock());
    return header_.byte_rate * 8;
}

void WaveFileWriter::set_format(const PcmBuffer& buffer) {
    header_.set_format(buffer.format());
}

bool WaveFileWriter::write(const PcmBuffer& buffer) {
    // Returning true skips the buffer without clearing status_, so later buffers that match are
    // still stored.
    if (buffer.format() != header_.format())
        return true;
    const int64_t end = int64_t{header_.data_offset} + header_.data_size + buffer.size();
    if (end > INT_MAX)
        return false; // beyond what 32-bit file positions reach
    const int written = file_->write(buffer.data.data(), buffer.size());
    // A failed write counts as 0 frames; 10 bytes of 4-byte frames count as 2.
    const uint32_t frames = static_cast<uint32_t>(std::max(written, 0)) / header_.block_align;
    frames_written_ += frames;
    header_.data_size += frames * header_.block_align;
    if (written % header_.block_align != 0) {
        // Keep the file ending on a whole frame.
        file_->set_size(static_cast<int>(header_.data_offset + header_.data_size));
        return false;
    }
    return written == buffer.size();
}

} // namespace voice
