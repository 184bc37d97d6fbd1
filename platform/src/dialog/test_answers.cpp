/*
 * Holds one process-wide set of answer queues that the PlatformTest_ functions fill and the take_
 * functions empty, oldest first. A second record keeps only the last box noted, with a running
 * count. The entry points take the one mutex themselves. The helpers take and copy_out do not
 * lock, so a caller that touches shared state through them must already hold it.
 */
#include "test_answers.h"

#include "platform/dialog_test_hooks.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace platform::dialog {
namespace {

struct Answers {
    std::mutex lock;
    std::deque<int> boxes;
    std::deque<int> dialogs;
    // An entry without a value is a queued Cancel, which differs from an empty queue.
    std::deque<std::optional<std::u16string>> files;
    int shown = 0;
    std::u16string caption;
    std::u16string text;
    UINT type = 0;
};

// Allocated once and never deleted, so calls made while the process ends still find a live mutex
// and queues.
Answers& answers() {
    static auto* a = new Answers;
    return *a;
}

std::optional<int> take(std::deque<int>& queue) {
    if (queue.empty())
        return std::nullopt;
    const int value = queue.front();
    queue.pop_front();
    return value;
}

// Cuts the text to fit and ends it with a zero: "Hello" into a size of 4 gives "Hel". The early
// return keeps size - 1 from turning into a huge unsigned count.
void copy_out(const std::u16string& text, LPWSTR buffer, int size) {
    if (!buffer || size <= 0)
        return;
    const std::size_t count = std::min<std::size_t>(text.size(), std::size_t(size - 1));
    text.copy(buffer, count);
    buffer[count] = 0;
}

} // namespace

std::optional<int> take_box_answer() {
    std::lock_guard<std::mutex> hold(answers().lock);
    return take(answers().boxes);
}

std::optional<int> take_dialog_press() {
    std::lock_guard<std::mutex> hold(answers().lock);
    return take(answers().dialogs);
}

// Tells a queued Cancel from no answer at all, which take_file_dialog_answer returns alike. It
// removes nothing.
bool file_dialog_answer_queued() {
    std::lock_guard<std::mutex> hold(answers().lock);
    return !answers().files.empty();
}

std::optional<std::u16string> take_file_dialog_answer() {
    std::lock_guard<std::mutex> hold(answers().lock);
    auto& files = answers().files;
    if (files.empty())
        return std::nullopt;
    std::optional<std::u16string> answer = std::move(files.front());
    files.pop_front();
    return answer;
}

void note_box_shown(const std::u16string& caption, const std::u16string& text, UINT type) {
    std::lock_guard<std::mutex> hold(answers().lock);
    Answers& a = answers();
    ++a.shown;
    a.caption = caption;
    a.text = text;
    a.type = type;
}

} // namespace platform::dialog

using namespace platform::dialog;

void PlatformTest_AnswerNextBox(int answer) {
    std::lock_guard<std::mutex> hold(answers().lock);
    answers().boxes.push_back(answer);
}

void PlatformTest_PressInNextDialog(int id) {
    std::lock_guard<std::mutex> hold(answers().lock);
    answers().dialogs.push_back(id);
}

void PlatformTest_AnswerNextFileDialog(LPCWSTR path) {
    std::lock_guard<std::mutex> hold(answers().lock);
    answers().files.push_back(path ? std::optional<std::u16string>(path) : std::nullopt);
}

// Drops unused answers only; the last box's record and count stay.
void PlatformTest_ClearDialogAnswers() {
    std::lock_guard<std::mutex> hold(answers().lock);
    answers().boxes.clear();
    answers().dialogs.clear();
    answers().files.clear();
}

// Null or zero-sized outputs are skipped, so a caller may ask for the count alone.
int PlatformTest_LastBox(LPWSTR caption, int caption_size, LPWSTR text, int text_size, UINT* type) {
    std::lock_guard<std::mutex> hold(answers().lock);
    const Answers& a = answers();
    copy_out(a.caption, caption, caption_size);
    copy_out(a.text, text, text_size);
    if (type)
        *type = a.type;
    return a.shown;
}
