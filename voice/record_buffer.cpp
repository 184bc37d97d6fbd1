/*
 * Gathers pushed buffers into one block and removes audio from its front on request. on_data
 * appends at held_, the count of valid bytes, and get_data moves that mark back. A buffer of a new
 * format discards what was held and sizes the block anew.
 */
#include "voice/record_buffer.h"

#include "voice/pcm_units.h"

#include <algorithm>
#include <cstring>

namespace voice {

void RecordBuffer::set_length(double seconds) {
    os::ScopeLock guard(&lock());
    held_ = 0;
    length_ = seconds;
}

double RecordBuffer::seconds() {
    os::ScopeLock guard(&lock());
    const double per_second = static_cast<double>(format_.sample_rate) * format_.block_align();
    return per_second == 0 ? 0.0 : held_ / per_second;
}

PcmBuffer RecordBuffer::take(double seconds) {
    os::ScopeLock guard(&lock());
    return get_data(seconds_to_bytes(format_, seconds));
}

void RecordBuffer::on_data(const PcmBuffer& buffer) {
    os::ScopeLock guard(&lock());
    if (buffer.format() != format_) {
        held_ = 0;
        data_ = liba::ByteBuffer(seconds_to_bytes(buffer.format(), length_));
        format_ = buffer.format();
    }
    const int count = std::min(data_.size() - held_, buffer.size());
    if (count <= 0)
        return;
    // detach() comes before the write because buffers may share their bytes until one of them is
    // written.
    std::memcpy(data_.detach() + held_, buffer.data.data(), static_cast<size_t>(count));
    held_ += count;
}

PcmBuffer RecordBuffer::get_data(int n) {
    // take() already holds the lock; a puller from elsewhere must not race the recorder thread.
    os::ScopeLock guard(&lock());
    const int count = std::clamp(n, 0, held_);
    PcmBuffer out(liba::ByteBuffer(count, data_.data()), format_);
    if (count > 0) {
        uint8_t* bytes = data_.detach();
        // The two ranges can overlap, which memmove allows and memcpy does not.
        std::memmove(bytes, bytes + count, static_cast<size_t>(held_ - count));
        held_ -= count;
    }
    return out;
}

} // namespace voice
