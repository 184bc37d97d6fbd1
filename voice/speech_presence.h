#pragma once
// Whether a recording holds speech at all: the endpoint rule finds a span even in silence, so
// training and recognition first ask whether anything in the recording stands out of its noise;
// and whether its speech was cut off by the recording's end.
namespace voice {

// True when the loudest part of a recording (16-bit little-endian samples) rises clearly above
// the recording's own noise floor, measured with the endpoint rule's smoothed window peaks.
bool speech_stands_out(const void* recording, int byte_length);

// True when the recording still holds speech at its very end: its last windows rise above the
// noise floor as speech does, and reach the level the endpoint rule keeps as speech (a
// sixteenth of the loudest). Speech that ends inside the recording gives false.
bool speech_runs_to_end(const void* recording, int byte_length);

} // namespace voice
