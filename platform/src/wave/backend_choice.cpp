// Which audio devices a waveform open reaches, and the failures tests ask for.
#include "audio_backend.h"

#include "platform/wave_test_hooks.h"

#include <map>
#include <mutex>
#include <string>

namespace platform::wave {
namespace {

struct Choice {
    std::mutex lock;
    std::shared_ptr<Backend> test_backend;
    // Each entry pairs the result to return with the number of calls still to get it. The number
    // is never zero while the entry exists.
    std::map<std::string, std::pair<MMRESULT, DWORD>> failures;
};

Choice& choice() {
    static Choice* c = new Choice; // audio threads may still ask during exit
    return *c;
}

class NullBackend : public Backend {
public:
    MMRESULT open_input(const StreamFormat&, CaptureSink&, DWORD,
                        std::unique_ptr<InputStream>&) override {
        return MMSYSERR_NODRIVER;
    }
    MMRESULT open_output(const StreamFormat&, PlaybackSink&,
                         std::unique_ptr<OutputStream>&) override {
        return MMSYSERR_NODRIVER;
    }
};

} // namespace

std::shared_ptr<Backend> null_backend() {
    static std::shared_ptr<Backend> none = std::make_shared<NullBackend>();
    return none;
}

std::shared_ptr<Backend> current_backend() {
    {
        // The lock covers only the look at the test's choice and is released before the device
        // backend is asked for.
        Choice& c = choice();
        std::lock_guard<std::mutex> guard(c.lock);
        if (c.test_backend)
            return c.test_backend;
    }
    if (auto device = device_backend())
        return device;
    return null_backend();
}

void set_test_backend(std::shared_ptr<Backend> backend) {
    Choice& c = choice();
    std::lock_guard<std::mutex> guard(c.lock);
    c.test_backend = std::move(backend);
}

// Each call that finds an entry uses up one of its failures. With a count of 2, the first call
// leaves 1, the second reaches 0 and erases the entry, and the third gets MMSYSERR_NOERROR.
MMRESULT injected_failure(const char* call) {
    Choice& c = choice();
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.failures.find(call);
    if (it == c.failures.end())
        return MMSYSERR_NOERROR;
    // Copied first, because erasing the entry destroys the pair.
    const MMRESULT result = it->second.first;
    if (--it->second.second == 0)
        c.failures.erase(it);
    return result;
}

} // namespace platform::wave

void PlatformTest_FailWaveCall(const char* call, MMRESULT result, DWORD count) {
    auto& c = platform::wave::choice();
    std::lock_guard<std::mutex> guard(c.lock);
    // A stored count of zero would wrap when injected_failure decrements it, and the call would go
    // on failing.
    if (count == 0 || result == MMSYSERR_NOERROR)
        c.failures.erase(call);
    else
        c.failures[call] = {result, count};
}

// Failures already asked for stay in force.
void PlatformTest_UseDeviceAudio() {
    platform::wave::set_test_backend(nullptr);
}
