// The Document's life, its observers and its language texts.
#include "app/document/document.h"

#include "foundation/path.h"

#include "platform/file.h"

namespace {

constexpr double kPollSeconds = 0.2;

} // namespace

bool main_program_running() {
    const std::u16string marker = os::expand_path(kRunningMarker);
    if (GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    // Sharing both reads and writes keeps this attempt from clashing with access that others
    // already have, so a sharing refusal comes from another handle's own share mode. Any failure
    // to open counts as running.
    HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return true;
    CloseHandle(file);
    return false;
}

DocumentObserver::DocumentObserver() {
    if (Document* document = Document::instance())
        document->add_observer(this);
}

DocumentObserver::~DocumentObserver() {
    // The instance is asked for again because the Document may be gone before its observer.
    if (Document* document = Document::instance())
        document->remove_observer(this);
}

Document::Document()
    : running_file(kRunningMarker, os::File::WRITE), contact_manager(nullptr), listen_timer(this),
      phone_timer(this) {
    // The timers start in the body, when all members they may reach are constructed.
    listen_timer.start(kPollSeconds);
    phone_timer.start(kPollSeconds);
}

Document::~Document() {
    turn_air_recording(false);
    listen_timer.cancel();
    phone_timer.cancel();
    // The audio links go before the objects they join.
    air_buffer.set_consumer(nullptr);
    stop_sound();
    if (recorder)
        recorder->set_consumer(nullptr);
    // Members die in reverse order, so without this the recorder would outlive the buffers
    // declared after it.
    recorder.reset();
    duration_meter.set_consumer(nullptr);
}

std::u16string Document::get_text(const std::u16string& key) const {
    return properties.translate(key);
}

void Document::notify(std::int32_t event) {
    // An observer may come or go while it hears the event: walk a copy, and skip those gone.
    const std::list<DocumentObserver*> observers = observers_;
    for (DocumentObserver* observer : observers) {
        bool still_there = false;
        for (DocumentObserver* o : observers_)
            still_there = still_there || o == observer;
        if (still_there) {
            // Each observer gets a fresh copy, so a change to it cannot reach the next one.
            std::int32_t code = event;
            observer->on_event(code);
        }
    }
}
