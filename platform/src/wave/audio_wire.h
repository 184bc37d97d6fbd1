#pragma once
// How a program's waveform devices talk to the device's microphone and speaker. A program asks
// for a stream on its connection (the audio_open request: direction u8, channels u32, bits u32,
// rate u32 -> result u32, an MMRESULT, and on success a descriptor). The descriptor is one end of
// a sequenced-packet socket that carries only that stream; closing it ends the stream.
//
// Each packet begins with a one-byte tag:
//   program -> device: start [+ u32 packet bytes], stop (input); data + bytes, pause, restart,
//   reset, close (output). A start may say how many bytes the program's buffers take: captured
//   audio then comes in packets of that size (never less than 50 ms of it), so a program that
//   records 200 ms buffers wakes once per buffer; a stop first sends what is left.
//   device -> program: captured + bytes (input); played + u32 byte count (output); and the
//   acknowledgements of stop, reset and close, sent once everything before them has been sent.
#include <cstdint>

namespace platform::wave::audio_wire {

// The connection's frame type of audio_open, in the range the wire format keeps for audio.
inline constexpr std::uint16_t kAudioOpen = 96;

enum Direction : std::uint8_t { input = 0, output = 1 };

enum Tag : std::uint8_t {
    start = 'S',
    stop = 'T',
    data = 'D',
    pause = 'P',
    restart = 'R',
    reset = 'X',
    close = 'C',
    captured = 'a',
    played = 'p',
    stopped = 't',
    reset_done = 'x',
    closed = 'c',
};

// The largest packet either side sends: a tag and 64 KiB of samples.
inline constexpr std::uint32_t kMaxPacket = 1 + 65536;

// The device's microphone and speaker run at this format; output of other formats is converted.
inline constexpr std::uint32_t kChannels = 1;
inline constexpr std::uint32_t kBits = 16;
inline constexpr std::uint32_t kRate = 22050;

} // namespace platform::wave::audio_wire
