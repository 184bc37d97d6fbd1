/*
 * Keeps the system clipboard open for the lifetime of one object; the destructor closes it only if
 * the constructor opened it. A writer's block must be filled before its destructor, which hands it
 * over.
 */
#include "ui/controls/clipboard_access.h"

namespace ui {
namespace {

UINT format_of(int kind) {
    switch (kind) {
    case 0:
        return CF_DIB;
    case 1:
        return CF_RIFF;
    case 2:
        return CF_TEXT;
    default:
        return CF_UNICODETEXT;
    }
}

} // namespace

ClipboardReader::ClipboardReader(int kind) : opened_(OpenClipboard(nullptr) != FALSE) {
    if (opened_)
        handle_ = GetClipboardData(format_of(kind));
}

ClipboardReader::~ClipboardReader() {
    if (opened_)
        CloseClipboard();
}

std::size_t ClipboardReader::size() {
    if (!sized_) {
        size_ = handle_ ? LocalSize(handle_) : 0;
        sized_ = true;
    }
    return size_;
}

ClipboardWriter::ClipboardWriter(int kind, std::size_t size, bool empty_first)
    : opened_(OpenClipboard(nullptr) != FALSE), format_(format_of(kind)) {
    if (!opened_)
        return;
    if (empty_first)
        EmptyClipboard();
    // LocalAlloc gets a UINT, so a larger size is refused instead of cut: 0x100000001 would become
    // a block of 1 byte.
    if (size != 0 && size <= 0xFFFFFFFFu) {
        handle_ = LocalAlloc(LMEM_MOVEABLE, UINT(size));
        size_ = handle_ ? size : 0;
    }
}

ClipboardWriter::~ClipboardWriter() {
    // Once SetClipboardData succeeds the system owns the block, so it is freed only on failure.
    if (handle_ && !SetClipboardData(format_, handle_))
        LocalFree(handle_);
    if (opened_)
        CloseClipboard();
}

} // namespace ui
