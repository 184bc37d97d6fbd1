/*
 * Makes speech samples by running espeak-ng in a shell, and packs or pads sample bytes for tests.
 * The synthesiser writes to a host path, while WaveFileSource reads the same file by its device
 * path, so both names come from one string. A failed command or an unexpected format adds a test
 * failure and gives an empty vector. The two functions after speak work on bytes in memory alone.
 */
#include "tests/voice/spoken_words.h"

#include "voice/wave_file_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace voice_test {

namespace {

// Single quotes for the shell; the texts and options of the tests hold none.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

std::u16string wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace

std::vector<uint8_t> speak(const test_support::TempDeviceRoot& root, const std::string& text,
                           const std::string& options) {
    // Shared by all calls in the process, so each call gets a new file name. The increment is not
    // synchronised, so calls must not overlap on several threads.
    static int counter = 0;
    const std::string name = "\\Temp\\spoken" + std::to_string(++counter) + ".wav";
    const std::string host = root.host_path(name);
    std::error_code ignored;
    std::filesystem::create_directories(root.host_path("\\Temp"), ignored);
    const std::string command =
        "espeak-ng " + options + " -w " + quoted(host) + " " + quoted(text) + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "the speech synthesiser failed: " << command;
        return {};
    }
    voice::WaveFileSource source(wide(name));
    if (!source.is_ok() || source.channels() != 1 || source.bits_per_sample() != 16 ||
        source.sample_rate() != 22050) {
        ADD_FAILURE() << "the synthesiser's file is not 22,050 Hz mono 16-bit: " << host;
        return {};
    }
    std::vector<uint8_t> out;
    // Reads 4,410 frames (0.2 s) at a time; an empty buffer marks the end.
    for (;;) {
        const voice::PcmBuffer part = source.get_data(4410);
        if (part.size() == 0)
            break;
        out.insert(out.end(), part.data.data(), part.data.data() + part.size());
    }
    return out;
}

std::string wave_file(const std::vector<uint8_t>& samples) {
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<char*>(&v), 4); };
    auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<char*>(&v), 2); };
    const auto size = std::uint32_t(samples.size());
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36.
    return "RIFF" + u32(36 + size) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(22050) +
           u32(44100) + u16(2) + u16(16) + "data" + u32(size) +
           std::string(samples.begin(), samples.end());
}

std::vector<uint8_t> in_window(const std::vector<uint8_t>& audio, int lead, int window) {
    std::vector<uint8_t> out = quiet(lead);
    out.insert(out.end(), audio.begin(), audio.end());
    // The resize both pads and cuts. With a lead of 2 and 3 samples of audio, 10 bytes grow to 16
    // for a window of 8, or shrink to 8 for a window of 4.
    out.resize(2 * static_cast<size_t>(window), 0);
    return out;
}

} // namespace voice_test
