#include "app/document/questions.h"

#include "ui/controls/posted_message_box.h"

#include <atomic>

namespace {

std::atomic<YesNoCall> current_call{nullptr};

} // namespace

YesNoCall set_yes_no_call(YesNoCall call) {
    return current_call.exchange(call);
}

bool ask_yes_no(HWND owner, const std::u16string& caption, const std::u16string& text) {
    if (YesNoCall call = current_call.load())
        return call(owner, caption, text);
    ui::post_message_box(owner, caption, text);
    return false;
}
