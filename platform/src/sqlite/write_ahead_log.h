#pragma once

struct sqlite3;

namespace platform::sqlite {

// Puts a database into write-ahead logging and returns SQLite's result. A database that another
// connection is opening at the same moment answers busy without calling the busy handler, so
// this retries for up to `timeout_ms` before giving up.
int use_write_ahead_log(sqlite3* db, int timeout_ms);

} // namespace platform::sqlite
