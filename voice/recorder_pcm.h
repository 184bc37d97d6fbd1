#pragma once
// The microphone as a pipeline source: a thread of its own takes filled capture buffers from the
// waveform input device and pushes each to the linked consumer, on that thread. Ten buffers of
// 200 ms are kept with the device. Link the consumer before start(); a recorder is started once
// and deleted after use.
#include "voice/pcm_link.h"

#include <memory>

namespace voice {

class RecorderPCMImpl;

class RecorderPCM : public PcmSource {
public:
    RecorderPCM(uint32_t channels, uint32_t sample_rate, uint32_t bits_per_sample);
    ~RecorderPCM() override;

    // The recorder only pushes: pulling from it ends the process through the fatal report.
    PcmBuffer get_data(int n) override;

    // Asks the thread to start recording once the device has announced itself; false when the
    // device did not open.
    virtual bool start();
    // Stops the device; there is no resume. False when it has no device or the stop failed.
    virtual bool pause();
    virtual bool is_paused();
    // The device is open and neither closed nor failed.
    virtual bool is_ok();
    virtual uint32_t channels();
    virtual uint32_t bits_per_sample();
    virtual uint32_t sample_rate();
    virtual uint32_t bit_rate();

private:
    std::unique_ptr<RecorderPCMImpl> impl_;
};

} // namespace voice
