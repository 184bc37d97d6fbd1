#pragma once
// Whether a recording holds speech at all: the endpoint rule finds a span even in silence, so
// training and recognition first ask whether anything in the recording stands out of its noise.
namespace voice {

// True when the loudest part of a recording (16-bit little-endian samples) rises clearly above
// the recording's own noise floor, measured with the endpoint rule's smoothed window peaks.
bool speech_stands_out(const void* recording, int byte_length);

} // namespace voice
