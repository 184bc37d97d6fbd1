/*
 * Divides the bytes held by the frame size; a partial frame at the end is not counted.
 */
#include "voice/pcm_buffer.h"

namespace voice {

int PcmBuffer::frames() const {
    const uint32_t align = format().block_align();
    if (align == 0 || data.size() <= 0)
        return 0;
    return static_cast<int>(static_cast<uint32_t>(data.size()) / align);
}

} // namespace voice
