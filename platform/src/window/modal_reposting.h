#pragma once
// What every modal loop of the platform (message boxes, dialogs, gestures) does with messages that
// belong to the loops outside it: WM_QUIT, and the end messages programs post to end their own
// modal loops. Such a message ends the inner loop, is kept, and is posted again when the inner
// loop is over, so each outer loop ends in turn, innermost first.
#include "platform/message.h"

#include <optional>

namespace platform::window {

// Names a message that ends a program's own modal loops (posted to the loop's window). WM_QUIT
// always counts.
void add_end_modal_message(UINT message);
bool is_end_modal_message(UINT message);

class ModalReposting {
public:
    ModalReposting() = default;
    ModalReposting(const ModalReposting&) = delete;
    ModalReposting& operator=(const ModalReposting&) = delete;
    // Posts what was kept.
    ~ModalReposting();

    // True when `message` (just retrieved) ends the loop; it is then kept for posting again.
    bool keep(const MSG& message);
    bool kept() const { return message_.has_value(); }
    // Posts what was kept now (once); later calls and the destructor do nothing.
    void repost();

private:
    std::optional<MSG> message_;
};

} // namespace platform::window
