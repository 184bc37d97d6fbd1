#pragma once
// A search handle: the records found when the search began, handed out one by one.
#include "../kernel/handle_table.h"

#include "platform/file.h"

#include <mutex>
#include <vector>

namespace platform {

class FindObject : public KernelObject {
public:
    explicit FindObject(std::vector<WIN32_FIND_DATAW> records) : records_(std::move(records)) {}
    // The next record; false when none is left.
    bool next(WIN32_FIND_DATAW& record);

private:
    std::mutex lock_;
    std::vector<WIN32_FIND_DATAW> records_;
    std::size_t next_ = 0;
};

// Returns a search handle after copying the first record to `first`; with no records, returns
// INVALID_HANDLE_VALUE and sets `none_error`.
HANDLE open_find(std::vector<WIN32_FIND_DATAW> records, WIN32_FIND_DATAW& first, DWORD none_error);
// The next record of a search handle (ERROR_NO_MORE_FILES at the end).
BOOL find_next(HANDLE find, LPWIN32_FIND_DATAW data);

} // namespace platform
