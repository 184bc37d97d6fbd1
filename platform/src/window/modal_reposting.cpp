/*
 * Holds back one message that ends an inner modal loop and posts it again when that loop is over.
 * keep() tests each message against WM_QUIT and a shared, locked list, and repost() sends the kept
 * one on, at the latest from the destructor.
 */
#include "modal_reposting.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::window {
namespace {

std::mutex g_end_lock;
std::vector<UINT>& end_messages() {
    // Never freed, so the list stays usable while static objects are destroyed at exit.
    static auto* list = new std::vector<UINT>;
    return *list;
}

} // namespace

void add_end_modal_message(UINT message) {
    std::lock_guard<std::mutex> hold(g_end_lock);
    std::vector<UINT>& list = end_messages();
    if (message != WM_QUIT && std::find(list.begin(), list.end(), message) == list.end())
        list.push_back(message);
}

bool is_end_modal_message(UINT message) {
    if (message == WM_QUIT)
        return true;
    std::lock_guard<std::mutex> hold(g_end_lock);
    const std::vector<UINT>& list = end_messages();
    return std::find(list.begin(), list.end(), message) != list.end();
}

ModalReposting::~ModalReposting() {
    repost();
}

bool ModalReposting::keep(const MSG& message) {
    if (!is_end_modal_message(message.message))
        return false;
    // A loop ends at the first such message; should a second arrive first, the quit wins.
    if (!message_ || message.message == WM_QUIT)
        message_ = message;
    return true;
}

void ModalReposting::repost() {
    if (!message_)
        return;
    const MSG m = *message_;
    // Cleared before posting, so a later call finds nothing to post.
    message_.reset();
    if (m.message == WM_QUIT)
        PostQuitMessage(int(m.wParam));
    else
        PostMessageW(m.hwnd, m.message, m.wParam, m.lParam);
}

} // namespace platform::window
