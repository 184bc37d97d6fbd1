#pragma once
// The clipboard held open for one read or one write; both give it back when they end. Kinds:
// 0 CF_DIB, 1 CF_RIFF, 2 CF_TEXT, 3 CF_UNICODETEXT.
#include "platform/clipboard.h"

#include <cstddef>

namespace ui {

class ClipboardReader {
public:
    explicit ClipboardReader(int kind);
    ~ClipboardReader();
    ClipboardReader(const ClipboardReader&) = delete;
    ClipboardReader& operator=(const ClipboardReader&) = delete;

    bool opened() const { return opened_; }
    // The block's size in bytes (0 without one) and its bytes; the block stays the clipboard's.
    std::size_t size();
    const void* data() const { return handle_; }

private:
    bool opened_ = false;
    HANDLE handle_ = nullptr;
    std::size_t size_ = 0;
    bool sized_ = false;
};

class ClipboardWriter {
public:
    // Opens the clipboard, empties it when asked, and takes a block of `size` bytes to write.
    ClipboardWriter(int kind, std::size_t size, bool empty_first);
    // Hands the block to the clipboard, freeing it when the clipboard does not take it.
    ~ClipboardWriter();
    ClipboardWriter(const ClipboardWriter&) = delete;
    ClipboardWriter& operator=(const ClipboardWriter&) = delete;

    bool opened() const { return opened_; }
    // Null when the clipboard did not open or no block could be had.
    void* data() const { return handle_; }
    std::size_t size() const { return size_; }

private:
    bool opened_ = false;
    HLOCAL handle_ = nullptr;
    UINT format_ = 0;
    std::size_t size_ = 0;
};

} // namespace ui
