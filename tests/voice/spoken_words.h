#pragma once
// Words spoken by the speech synthesiser (espeak-ng), written into the test's device root and
// read back through the system's WAV reader: 22,050 Hz mono 16-bit samples. The same text and
// options give the same samples on every run.
#include "tests/support/temp_device_root.h"

#include <cstdint>
#include <string>
#include <vector>

namespace voice_test {

// The samples of `text` spoken with the synthesiser's `options` (such as "-v en-us -s 150");
// empty when the synthesiser failed (a message says why).
std::vector<uint8_t> speak(const test_support::TempDeviceRoot& root, const std::string& text,
                           const std::string& options = "");

// `samples` samples of digital silence, as bytes.
inline std::vector<uint8_t> quiet(int samples) {
    return std::vector<uint8_t>(2 * static_cast<size_t>(samples), 0);
}

// A 22,050 Hz mono 16-bit WAV file of the samples' bytes.
std::string wave_file(const std::vector<uint8_t>& samples);

// `audio` placed `lead` samples into a window of `window` samples (cut when longer).
std::vector<uint8_t> in_window(const std::vector<uint8_t>& audio, int lead, int window);

} // namespace voice_test
