// Scripted audio devices for unit tests: a microphone that gives queued bytes and then silence,
// and a speaker that keeps what it played, both moved on by hand.
#include "audio_backend.h"

#include "platform/wave_test_hooks.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <vector>

namespace platform::wave {
namespace {

// Shared by the backend, its streams and the test hooks, so it lives as long as the last of them,
// even after another backend has taken over.
struct ScriptedState {
    // Held while a sink is called, so a stream that stops or ends waits for that call.
    std::mutex lock;
    bool has_microphone = false;
    bool has_speaker = false;
    std::deque<std::uint8_t> script;
    // Counted in frames, while the script is counted in bytes. It moves only while some input is
    // started.
    std::uint64_t microphone_position = 0;

    // Lives inside its ScriptedInput. The list below holds plain pointers to it, so the stream
    // must take it off the list before it dies.
    struct Input {
        CaptureSink* sink;
        StreamFormat format;
        bool started = false;
    };
    // Outlives the stream that wrote to it, so a test can still read what a closed stream played.
    // The sink may be used only while `open` is true.
    struct Output {
        PlaybackSink* sink;
        StreamFormat format;
        bool open = true;
        bool paused = false;
        std::deque<std::uint8_t> pending;
        std::vector<std::uint8_t> played;
    };
    std::list<Input*> inputs;
    // The index here is the stream number the speaker hooks take, so entries are never removed or
    // reordered.
    std::vector<std::shared_ptr<Output>> outputs; // every output opened, in order
};

class ScriptedInput : public InputStream {
public:
    ScriptedInput(std::shared_ptr<ScriptedState> state, CaptureSink& sink, StreamFormat format)
        : state_(std::move(state)), input_{&sink, format} {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->inputs.push_back(&input_);
    }
    ~ScriptedInput() override {
        // Waits for an advance in progress; once the input is off the list, no later one can reach
        // its sink.
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->inputs.remove(&input_);
    }
    // The buffer size is ignored: each advance delivers its bytes in one piece, however large.
    void start(std::size_t) override {
        std::lock_guard<std::mutex> guard(state_->lock);
        input_.started = true;
    }
    void stop() override {
        std::lock_guard<std::mutex> guard(state_->lock);
        input_.started = false;
    }

private:
    std::shared_ptr<ScriptedState> state_;
    ScriptedState::Input input_;
};

class ScriptedOutput : public OutputStream {
public:
    ScriptedOutput(std::shared_ptr<ScriptedState> state, std::shared_ptr<ScriptedState::Output> out)
        : state_(std::move(state)), output_(std::move(out)) {}
    ~ScriptedOutput() override {
        // After this no advance calls the sink again. Bytes not yet played are dropped, but those
        // played are kept for the test to read.
        std::lock_guard<std::mutex> guard(state_->lock);
        output_->open = false;
        output_->pending.clear();
    }
    void write(const std::uint8_t* bytes, std::size_t count) override {
        std::lock_guard<std::mutex> guard(state_->lock);
        output_->pending.insert(output_->pending.end(), bytes, bytes + count);
    }
    void pause() override {
        std::lock_guard<std::mutex> guard(state_->lock);
        output_->paused = true;
    }
    void restart() override {
        std::lock_guard<std::mutex> guard(state_->lock);
        output_->paused = false;
    }
    // Dropped bytes are never reported to the sink or added to `played`. A paused output stays
    // paused.
    void reset() override {
        std::lock_guard<std::mutex> guard(state_->lock);
        output_->pending.clear();
    }

private:
    std::shared_ptr<ScriptedState> state_;
    std::shared_ptr<ScriptedState::Output> output_;
};

class ScriptedBackend : public Backend {
public:
    ScriptedBackend(bool microphone, bool speaker) : state(std::make_shared<ScriptedState>()) {
        state->has_microphone = microphone;
        state->has_speaker = speaker;
    }
    MMRESULT open_input(const StreamFormat& format, CaptureSink& sink, DWORD,
                        std::unique_ptr<InputStream>& stream) override {
        if (!state->has_microphone)
            return MMSYSERR_NODRIVER;
        stream = std::make_unique<ScriptedInput>(state, sink, format);
        return MMSYSERR_NOERROR;
    }
    MMRESULT open_output(const StreamFormat& format, PlaybackSink& sink,
                         std::unique_ptr<OutputStream>& stream) override {
        if (!state->has_speaker)
            return MMSYSERR_NODRIVER;
        auto output = std::make_shared<ScriptedState::Output>();
        output->sink = &sink;
        output->format = format;
        {
            std::lock_guard<std::mutex> guard(state->lock);
            state->outputs.push_back(output);
        }
        stream = std::make_unique<ScriptedOutput>(state, std::move(output));
        return MMSYSERR_NOERROR;
    }

    // Moves time on by this many frames, first for the microphone and then for the speaker. Sinks
    // are called on the caller's thread with the state's lock held, and the lock is not recursive,
    // so a sink that called back into a scripted stream would deadlock.
    void advance(std::uint64_t frames) {
        std::lock_guard<std::mutex> guard(state->lock);
        bool capturing = false;
        for (ScriptedState::Input* input : state->inputs)
            capturing = capturing || input->started;
        // With no input started, the script and the position stay as they are, so queued bytes
        // wait for a later start.
        if (capturing) {
            // Every started input hears the same microphone; the script is read in the format
            // of the first of them.
            std::size_t align = 0;
            for (ScriptedState::Input* input : state->inputs)
                if (input->started && align == 0)
                    align = input->format.block_align();
            // The buffer starts as zeros and the script overwrites its front. For example, 100
            // frames of 16-bit mono take 200 bytes; with 50 bytes queued, the sink gets those 50
            // and then 150 zeros, and the script is left empty.
            std::vector<std::uint8_t> bytes(frames * align, 0);
            const std::size_t from_script = std::min(bytes.size(), state->script.size());
            std::copy_n(state->script.begin(), from_script, bytes.begin());
            state->script.erase(state->script.begin(),
                                state->script.begin() + static_cast<std::ptrdiff_t>(from_script));
            state->microphone_position += frames;
            // Only started inputs whose frames have the chosen size get these bytes.
            for (ScriptedState::Input* input : state->inputs)
                if (input->started && input->format.block_align() == align)
                    input->sink->captured(bytes.data(), bytes.size());
        }
        for (const auto& output : state->outputs) {
            // A paused output keeps its pending bytes for after the restart, and an empty one is
            // skipped, so no sink is told of zero bytes.
            if (!output->open || output->paused || output->pending.empty())
                continue;
            // Each output measures the frames in its own format. With 300 bytes pending, 100
            // frames of 16-bit mono play 200 bytes and leave 100 for the next advance.
            const std::size_t n = std::min<std::size_t>(output->pending.size(),
                                                        frames * output->format.block_align());
            output->played.insert(output->played.end(), output->pending.begin(),
                                  output->pending.begin() + static_cast<std::ptrdiff_t>(n));
            output->pending.erase(output->pending.begin(),
                                  output->pending.begin() + static_cast<std::ptrdiff_t>(n));
            // Told last, when the bytes have already moved from `pending` to `played`.
            output->sink->played(n);
        }
    }

    std::shared_ptr<ScriptedState> state;
};

// Guards only the pointer to the current backend. What the backend holds is under its state's own
// lock.
std::mutex& scripted_lock() {
    static std::mutex lock;
    return lock;
}

// The caller must hold scripted_lock() while it uses this reference. The pointer is never deleted,
// so it stays valid during exit.
std::shared_ptr<ScriptedBackend>& scripted() {
    static auto* current = new std::shared_ptr<ScriptedBackend>;
    return *current;
}

// Returns a copy, which keeps the backend alive for the caller even if another one is installed
// meanwhile.
std::shared_ptr<ScriptedBackend> current_scripted() {
    std::lock_guard<std::mutex> guard(scripted_lock());
    return scripted();
}

// Null when no scripted backend is in use or when fewer outputs have been opened; the first output
// is number 0.
std::shared_ptr<ScriptedState::Output> output_at(DWORD stream) {
    auto backend = current_scripted();
    if (!backend)
        return nullptr;
    std::lock_guard<std::mutex> guard(backend->state->lock);
    if (stream >= backend->state->outputs.size())
        return nullptr;
    return backend->state->outputs[stream];
}

} // namespace
} // namespace platform::wave

using namespace platform::wave;

// Each call starts afresh, with an empty script, position zero and no outputs. Streams opened
// earlier keep their old state, which the hooks no longer reach.
void PlatformTest_UseScriptedAudio(BOOL microphone, BOOL speaker) {
    auto backend = std::make_shared<ScriptedBackend>(microphone != 0, speaker != 0);
    {
        std::lock_guard<std::mutex> guard(scripted_lock());
        scripted() = backend;
    }
    set_test_backend(backend);
}

// Appends to what is still unread. Nothing is delivered until time is advanced with an input
// started.
void PlatformTest_QueueMicrophone(const void* bytes, DWORD count) {
    auto backend = current_scripted();
    if (!backend || !bytes)
        return;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::lock_guard<std::mutex> guard(backend->state->lock);
    backend->state->script.insert(backend->state->script.end(), p, p + count);
}

void PlatformTest_AdvanceAudio(DWORD frames) {
    if (auto backend = current_scripted())
        backend->advance(frames);
}

ULONGLONG PlatformTest_MicrophonePosition() {
    auto backend = current_scripted();
    if (!backend)
        return 0;
    std::lock_guard<std::mutex> guard(backend->state->lock);
    return backend->state->microphone_position;
}

// Counts every output opened since the backend was installed, closed ones included.
DWORD PlatformTest_SpeakerStreams() {
    auto backend = current_scripted();
    if (!backend)
        return 0;
    std::lock_guard<std::mutex> guard(backend->state->lock);
    return static_cast<DWORD>(backend->state->outputs.size());
}

// Returns all the bytes played so far, not the number copied, so a null buffer asks for the size
// alone. With 500 bytes played and a size of 200, the first 200 are copied and 500 is returned.
DWORD PlatformTest_SpeakerOutput(DWORD stream, void* buffer, DWORD size) {
    auto backend = current_scripted();
    auto output = output_at(stream);
    if (!backend || !output)
        return 0;
    std::lock_guard<std::mutex> guard(backend->state->lock);
    const std::size_t n = std::min<std::size_t>(size, output->played.size());
    if (buffer && n > 0)
        std::memcpy(buffer, output->played.data(), n);
    return static_cast<DWORD>(output->played.size());
}

// Falls to zero after a reset or once the stream is closed, as both drop what was pending.
DWORD PlatformTest_SpeakerPending(DWORD stream) {
    auto backend = current_scripted();
    auto output = output_at(stream);
    if (!backend || !output)
        return 0;
    std::lock_guard<std::mutex> guard(backend->state->lock);
    return static_cast<DWORD>(output->pending.size());
}
