#pragma once
// Runs SQL on one of a device root's databases as another writer of the file would, check
// constraints off, so tests can leave rows the stores never write themselves.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <string>

namespace platform_test {

inline void run_damaging_sql(const std::string& database, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, ("PRAGMA ignore_check_constraints = 1; " + sql).c_str(), nullptr,
                           nullptr, &error),
              SQLITE_OK)
        << (error ? error : "") << " in " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace platform_test
