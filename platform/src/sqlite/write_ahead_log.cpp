/*
 * Asks SQLite for write-ahead logging again and again, with short sleeps, while the database is
 * busy or locked.
 */
#include "write_ahead_log.h"

#include <sqlite3.h>

namespace platform::sqlite {

int use_write_ahead_log(sqlite3* db, int timeout_ms) {
    constexpr int kPauseMs = 5;
    for (int waited = 0;; waited += kPauseMs) {
        int rc = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        // Extended result codes keep the primary code in the low byte: SQLITE_BUSY_RECOVERY, 261,
        // becomes 5, SQLITE_BUSY.
        int primary = rc & 0xFF;
        // Tested after the attempt, so even a timeout of 0 tries once. `waited` counts only the
        // pauses, not the time spent in SQLite.
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || waited >= timeout_ms)
            return rc;
        sqlite3_sleep(kPauseMs);
    }
}

} // namespace platform::sqlite
