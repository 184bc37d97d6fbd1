#pragma once
// The platform's memory page size in bytes.
namespace ui {

// Asks the platform (GetSystemInfo), keeps the answer and returns it.
int read_page_size();
// The kept page size, read on first use.
int page_size();

} // namespace ui
