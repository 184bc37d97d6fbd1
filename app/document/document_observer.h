#pragma once
// What the pages learn from the Document: they register as observers and hear its events.
#include <cstdint>

enum DocumentEvent : std::int32_t {
    EVENT_COMMANDS_CHANGED = 0,
    EVENT_MAGIC_STATE = 1,
    EVENT_MAGIC_WORD = 2,
    EVENT_CONFIRM_CORRECT = 3,
    EVENT_CONFIRM_WRONG = 4,
};

class DocumentObserver {
public:
    // Appends the observer to the Document's list; there must be a Document.
    DocumentObserver();
    // Takes every entry of the observer out of the list.
    virtual ~DocumentObserver();
    DocumentObserver(const DocumentObserver&) = delete;
    DocumentObserver& operator=(const DocumentObserver&) = delete;

    virtual void on_event(std::int32_t& event) = 0;
};
