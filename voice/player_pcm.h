#pragma once
// The speaker as a pipeline consumer: a thread of its own pulls blocks from the linked source and
// keeps six 200 ms buffers with the waveform output device. Link a source, start(), then poll
// is_done() or leave the sound to finish. A source must not be relinked while it plays.
#include "voice/pcm_link.h"

#include <memory>

namespace voice {

class PlayerPCMImpl;

class PlayerPCM : public PcmConsumer {
public:
    PlayerPCM();
    ~PlayerPCM() override;

    // The player only pulls: pushing into it ends the process through the fatal report.
    void on_data(const PcmBuffer& buffer) override;

    // Plays the linked source from where it stands; false when the thread could not be told.
    bool start();
    // True until a start, and again once that sound has ended or could not be played.
    bool is_done();

private:
    friend class PlayerPCMImpl;
    std::unique_ptr<PlayerPCMImpl> impl_;
};

} // namespace voice
