/*
 * Wraps a platform critical section kept on the heap, initialised before the first lock and
 * deleted before its memory is freed.
 */
#include "foundation/critical_section.h"

namespace os {

CriticalSection::CriticalSection() : section_(new CRITICAL_SECTION) {
    InitializeCriticalSection(section_);
}

CriticalSection::~CriticalSection() {
    DeleteCriticalSection(section_);
    delete section_;
}

void CriticalSection::lock() {
    EnterCriticalSection(section_);
}
void CriticalSection::unlock() {
    LeaveCriticalSection(section_);
}

} // namespace os
