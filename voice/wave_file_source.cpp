/*
 * Reads frames of samples from a wave resource and either returns them on request or pushes them
 * to the linked consumer. The constructor parses the header; after that, positions and lengths
 * count bytes of the sample data, not of the file. valid_ holds the outcome of the parse and is
 * cleared for good by a short read, after which reads give empty buffers. Methods call one another
 * while holding reader_lock_, so the lock must let the same thread enter again.
 */
#include "voice/wave_file_source.h"

#include "voice/pcm_units.h"

#include "foundation/file.h"
#include "foundation/log.h"

#include <algorithm>

namespace voice {

WaveFileReader::WaveFileReader(std::unique_ptr<liba::ResourceReader> reader,
                               const std::u16string& name)
    : reader_(std::move(reader)) {
    // The reader must not be null. A null error means that the header was accepted.
    error_ = header_.read(*reader_);
    valid_ = error_ == nullptr;
    if (!valid_)
        os::log_stream() << u"WaveFileSource: refused " << name << u": " << error_ << u"\n";
}

bool WaveFileReader::is_ok() {
    os::ScopeLock guard(&reader_lock_);
    return valid_;
}

// A refused or failed source also counts as done, so a loop that waits for the end stops.
bool WaveFileReader::is_done() {
    os::ScopeLock guard(&reader_lock_);
    return !valid_ || position() >= data_length();
}

uint32_t WaveFileReader::channels() {
    os::ScopeLock guard(&reader_lock_);
    return header_.channels;
}

uint32_t WaveFileReader::bits_per_sample() {
    os::ScopeLock guard(&reader_lock_);
    return header_.bits_per_sample;
}

uint32_t WaveFileReader::sample_rate() {
    os::ScopeLock guard(&reader_lock_);
    return header_.sample_rate;
}

uint32_t WaveFileReader::bit_rate() {
    os::ScopeLock guard(&reader_lock_);
    return header_.byte_rate * 8;
}

int WaveFileReader::data_length() {
    os::ScopeLock guard(&reader_lock_);
    if (!valid_ || header_.block_align == 0)
        return 0;
    // The header's size is capped by what the file really holds, and a size of 0 means up to the
    // end of the file. With the data at 44, a file of 1047 bytes, size 0 and 4-byte frames, 1003
    // bytes remain and 1000 count.
    const int64_t rest = std::max<int64_t>(0, int64_t{reader_->size()} - header_.data_offset);
    const int64_t bytes = header_.data_size > 0 ? std::min<int64_t>(header_.data_size, rest) : rest;
    return static_cast<int>(bytes - bytes % header_.block_align);
}

int WaveFileReader::position() {
    os::ScopeLock guard(&reader_lock_);
    if (!valid_)
        return 0;
    return static_cast<int>(std::max<int64_t>(0, int64_t{reader_->tell()} - header_.data_offset));
}

int WaveFileReader::seconds_to_bytes(double seconds) {
    os::ScopeLock guard(&reader_lock_);
    return voice::seconds_to_bytes(header_.format(), seconds);
}

double WaveFileReader::bytes_to_seconds(int bytes) {
    os::ScopeLock guard(&reader_lock_);
    if (header_.block_align == 0 || header_.sample_rate == 0)
        return 0;
    // For example, 176400 bytes at 4 bytes a frame and 44100 frames a second are 1 second.
    return static_cast<double>(bytes) / header_.block_align / header_.sample_rate;
}

double WaveFileReader::duration() {
    os::ScopeLock guard(&reader_lock_);
    return bytes_to_seconds(data_length());
}

double WaveFileReader::position_seconds() {
    os::ScopeLock guard(&reader_lock_);
    return bytes_to_seconds(position());
}

bool WaveFileReader::seek_bytes(int bytes) {
    os::ScopeLock guard(&reader_lock_);
    if (!valid_ || header_.block_align == 0)
        return false;
    // Positions outside the data are moved to its nearest end, then rounded down to a whole frame
    // (1003 becomes 1000 at 4 bytes), because reading from mid-frame would mix up bytes and
    // channels.
    int target = std::clamp(bytes, 0, data_length());
    target -= target % header_.block_align;
    return reader_->seek(static_cast<int>(target + int64_t{header_.data_offset}));
}

bool WaveFileReader::seek_seconds(double seconds) {
    os::ScopeLock guard(&reader_lock_);
    return seek_bytes(seconds_to_bytes(seconds));
}

PcmBuffer WaveFileReader::read_frames(int frames) {
    os::ScopeLock guard(&reader_lock_);
    if (!valid_)
        return PcmBuffer();
    const int64_t align = header_.block_align;
    const int64_t left = std::max(0, data_length() - position());
    // The product is 64-bit, so a huge frame count is cut to the bytes left instead of
    // overflowing; a negative count asks for nothing.
    const int bytes = static_cast<int>(std::min(std::max(frames, 0) * align, left));
    liba::ByteBuffer data(bytes);
    const int got = bytes > 0 ? reader_->read(data.detach(), bytes) : 0;
    // This also holds when no bytes were asked for, so reaching the end gives an empty buffer but
    // leaves the source valid.
    if (got == bytes)
        return PcmBuffer(data, header_.format());
    // The file ended early or failed: keep the whole frames that arrived, then stop for good.
    valid_ = false;
    // A negative result counts as 0, and a trailing partial frame is dropped.
    const int whole = std::max(got, 0) - std::max(got, 0) % static_cast<int>(align);
    if (whole <= 0)
        return PcmBuffer();
    return PcmBuffer(liba::ByteBuffer(data, 0, whole), header_.format());
}

WaveFileSource::WaveFileSource(const std::u16string& path)
    : WaveFileReader(std::make_unique<os::File>(path, os::File::READ), path) {}

WaveFileSource::WaveFileSource(std::unique_ptr<liba::ResourceReader> reader)
    : WaveFileReader(std::move(reader), u"(stream)") {}

PcmBuffer WaveFileSource::get_data(int n) {
    return read_frames(n);
}

// Feeds whole frames in blocks of at most 5000: 12000 frames go as 5000, 5000 and 2000. False
// means the data ran out first, though the blocks already fed stay delivered. The lock is held
// throughout, so other threads using this source wait until the push ends.
bool WaveFileSource::push_bytes(int bytes) {
    os::ScopeLock guard(&reader_lock_);
    if (!is_ok() || block_align() == 0)
        return false;
    int frames = bytes / block_align();
    while (frames >= 1) {
        const PcmBuffer block = get_data(std::min(frames, 5000));
        if (block.is_empty())
            return false;
        feed_consumer(block);
        // Counts the frames that arrived, since the last block may be shorter than asked for.
        frames -= block.frames();
    }
    return true;
}

bool WaveFileSource::push_seconds(double seconds) {
    os::ScopeLock guard(&reader_lock_);
    return push_bytes(seconds_to_bytes(seconds));
}

} // namespace voice
