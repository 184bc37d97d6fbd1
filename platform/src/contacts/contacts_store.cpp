/*
 * Keeps contacts in one SQLite table and turns SQLite's result codes into HRESULTs. Store::open
 * connects, checks the schema version and creates the table in a new file; the other methods then
 * prepare a Query, bind its values, step it and let its destructor finalise it. Lookups by
 * position and by id share one_record. S_FALSE means that no row matched, and since SUCCEEDED
 * accepts it, callers have to test for it separately.
 */
#include "contacts_store.h"

#include "../files/device_root.h"
#include "../sqlite/write_ahead_log.h"

#include <cstring>
#include <sqlite3.h>

namespace platform::contacts {
namespace {

constexpr int kBusyTimeoutMs = 5000;
// Must equal the user_version that kSchema sets, because open refuses a store with any other
// number.
constexpr int kSchemaVersion = 1;
// The same limit stands in the CHECK of kSchema and in the gap query of free_oid; the three have
// to change together.
constexpr std::uint32_t kLargestOid = 0xFFFFFFFFu;

// Texts are UTF-16 blobs so that any code unit survives. `position` gives the folder order.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS contacts (
    position INTEGER PRIMARY KEY AUTOINCREMENT,
    oid INTEGER NOT NULL UNIQUE CHECK (oid BETWEEN 1 AND 4294967295),
    first_name BLOB NOT NULL, last_name BLOB NOT NULL, company BLOB NOT NULL,
    mobile BLOB NOT NULL, business BLOB NOT NULL, home BLOB NOT NULL);
PRAGMA user_version = 1;
)";

// The order matters: record_at reads these as columns 0 to 6, and insert binds them as ?1 to ?7.
constexpr const char* kColumns = "oid, first_name, last_name, company, mobile, business, home";

HRESULT store_failure() {
    return E_FAIL;
}

// One prepared statement, finalised when it goes.
class Query {
public:
    // A failed prepare leaves the statement null, which callers test through operator bool before
    // they bind anything.
    Query(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement_);
            statement_ = nullptr;
        }
    }
    ~Query() { sqlite3_finalize(statement_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    Query& integer(int index, std::int64_t value) {
        keep(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    // Empty text becomes a zero-length blob, since the columns refuse NULL. The length is in
    // bytes, so three code units bind as 6, and SQLITE_TRANSIENT makes SQLite take its own copy.
    Query& text(int index, const std::u16string& value) {
        keep(value.empty()
                 ? sqlite3_bind_zeroblob(statement_, index, 0)
                 : sqlite3_bind_blob(statement_, index, value.data(),
                                     int(value.size() * sizeof(char16_t)), SQLITE_TRANSIENT));
        return *this;
    }
    // A failed bind is reported here instead of running the statement with a value missing, so
    // chained binds need no checks of their own.
    int step() { return bound_ == SQLITE_OK ? sqlite3_step(statement_) : bound_; }
    std::int64_t integer_at(int column) { return sqlite3_column_int64(statement_, column); }
    std::u16string text_at(int column) {
        // SQLite returns a null pointer for a zero-length blob, hence the test before the copy.
        // Two bytes make one code unit: 6 bytes give a text of 3.
        const void* bytes = sqlite3_column_blob(statement_, column);
        std::size_t size = std::size_t(sqlite3_column_bytes(statement_, column)) / 2;
        std::u16string text(size, u'\0');
        if (bytes && size > 0)
            std::memcpy(text.data(), bytes, size * 2);
        return text;
    }
    void record_at(ContactRecord& r) {
        std::int64_t oid = integer_at(0);
        r.oid = oid > 0 && oid <= kLargestOid ? std::uint32_t(oid) : 0;
        r.first_name = text_at(1);
        r.last_name = text_at(2);
        r.company = text_at(3);
        r.mobile = text_at(4);
        r.business = text_at(5);
        r.home = text_at(6);
    }

private:
    // Keeps the first error; a later bind that succeeds must not hide it.
    void keep(int rc) {
        if (bound_ == SQLITE_OK)
            bound_ = rc;
    }
    sqlite3_stmt* statement_ = nullptr;
    int bound_ = SQLITE_OK;
};

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Gives 0 for a database nobody has set up and -1 when the number cannot be read.
int user_version(sqlite3* db) {
    Query q(db, "PRAGMA user_version");
    return q && q.step() == SQLITE_ROW ? int(q.integer_at(0)) : -1;
}

} // namespace

std::string store_path() {
    return device_private_dir() + "/contacts.db";
}

std::unique_ptr<Store> Store::open(const std::string& path, bool create, HRESULT& error) {
    // Set first so that the early returns below report a failure without naming one.
    error = store_failure();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails, so the Store takes it before
    // `rc` is looked at and closes it on every path.
    std::unique_ptr<Store> store(new Store(db));
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_CANTOPEN && !create)
            error = POOM_E_NOSTORE;
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Reading the header here is what rejects a file that is not a database.
    if (sqlite::use_write_ahead_log(db, kBusyTimeoutMs) != SQLITE_OK)
        return nullptr;
    int version = user_version(db);
    if (version == 0) {
        // Several processes may meet a new file at once: the first one in makes the table.
        if (!exec(db, "BEGIN IMMEDIATE"))
            return nullptr;
        // Read again now that the write lock is held: another process may have made the table
        // since the first look. Then the version is 1, kSchema is skipped and only COMMIT runs; if
        // it is still 0, the table is made here.
        version = user_version(db);
        bool done = version >= 0 && (version != 0 || exec(db, kSchema)) && exec(db, "COMMIT");
        if (!done) {
            exec(db, "ROLLBACK");
            return nullptr;
        }
        if (version == 0)
            version = kSchemaVersion;
    }
    if (version != kSchemaVersion)
        return nullptr;
    error = S_OK;
    return store;
}

Store::~Store() {
    sqlite3_close(db_);
}

HRESULT Store::count(int& count) {
    Query q(db_, "SELECT count(*) FROM contacts");
    if (!q || q.step() != SQLITE_ROW)
        return store_failure();
    // A count beyond the range of int is reported as the largest int.
    std::int64_t n = q.integer_at(0);
    count = n > 0x7FFFFFFF ? 0x7FFFFFFF : int(n);
    return S_OK;
}

HRESULT Store::at(int position, ContactRecord& record) {
    if (position < 0)
        return S_FALSE;
    // Deleted rows leave gaps in `position`, so the offset counts rows instead of comparing
    // values: with positions 1, 3 and 4 in the table, at(1) gives the row with 3.
    return one_record("ORDER BY position LIMIT 1 OFFSET ?1", position, record);
}

HRESULT Store::find(std::uint32_t oid, ContactRecord& record) {
    return one_record("WHERE oid = ?1", oid, record);
}

HRESULT Store::one_record(const char* condition, std::int64_t value, ContactRecord& record) {
    Query q(db_, std::string("SELECT ") + kColumns + " FROM contacts " + condition);
    if (!q)
        return store_failure();
    int rc = q.integer(1, value).step();
    if (rc == SQLITE_DONE)
        return S_FALSE;
    if (rc != SQLITE_ROW)
        return store_failure();
    q.record_at(record);
    return S_OK;
}

HRESULT Store::free_oid(std::uint32_t& oid) {
    Query largest(db_, "SELECT max(oid) FROM contacts");
    if (!largest || largest.step() != SQLITE_ROW)
        return store_failure();
    // On an empty table max gives NULL, which reads as 0, so the first id is 1. With 41 as the
    // largest id, the next is 42.
    std::int64_t top = largest.integer_at(0);
    if (top < kLargestOid) {
        oid = std::uint32_t(top + 1);
        return S_OK;
    }
    // The top id is taken: the first gap from 1 up.
    Query gap(db_, "SELECT 1 UNION ALL SELECT oid + 1 FROM contacts WHERE oid < 4294967295 "
                   "EXCEPT SELECT oid FROM contacts ORDER BY 1 LIMIT 1");
    if (!gap)
        return store_failure();
    // The candidates are 1 and the successor of each id, less the ids in use. With 1, 2, 5 and
    // 4294967295 taken, that leaves 3 and 6, and 3 is chosen. No row at all means that every id is
    // taken.
    int rc = gap.step();
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? E_OUTOFMEMORY : store_failure();
    oid = std::uint32_t(gap.integer_at(0));
    return S_OK;
}

HRESULT Store::insert(ContactRecord& record) {
    // Takes the write lock before free_oid reads, so no other process can claim the same id
    // between the choice and the insert.
    if (!exec(db_, "BEGIN IMMEDIATE"))
        return store_failure();
    HRESULT hr = S_OK;
    std::uint32_t oid = record.oid;
    if (oid == 0)
        hr = free_oid(oid);
    if (SUCCEEDED(hr)) {
        Query q(db_, std::string("INSERT INTO contacts (") + kColumns +
                         ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        if (!q) {
            hr = store_failure();
        } else {
            int rc = q.integer(1, oid)
                         .text(2, record.first_name)
                         .text(3, record.last_name)
                         .text(4, record.company)
                         .text(5, record.mobile)
                         .text(6, record.business)
                         .text(7, record.home)
                         .step();
            // An id already in use breaks the UNIQUE rule and ends up here.
            if (rc == SQLITE_CONSTRAINT)
                hr = E_INVALIDARG;
            else if (rc != SQLITE_DONE)
                hr = store_failure();
        }
    }
    // A failed COMMIT is rolled back too; a transaction left open would make the next BEGIN on
    // this connection fail.
    if (FAILED(hr) || !exec(db_, "COMMIT")) {
        exec(db_, "ROLLBACK");
        return FAILED(hr) ? hr : store_failure();
    }
    // Set only after the commit, so a failed insert leaves the caller's record without an id it
    // does not own.
    record.oid = oid;
    return S_OK;
}

HRESULT Store::update(const ContactRecord& record) {
    Query q(db_, "UPDATE contacts SET first_name = ?2, last_name = ?3, company = ?4, "
                 "mobile = ?5, business = ?6, home = ?7 WHERE oid = ?1");
    if (!q)
        return store_failure();
    int rc = q.integer(1, record.oid)
                 .text(2, record.first_name)
                 .text(3, record.last_name)
                 .text(4, record.company)
                 .text(5, record.mobile)
                 .text(6, record.business)
                 .text(7, record.home)
                 .step();
    if (rc != SQLITE_DONE)
        return store_failure();
    // SQLite counts a matched row even when the new values equal the old ones, so saving an
    // unchanged contact gives S_OK.
    return sqlite3_changes(db_) > 0 ? S_OK : S_FALSE;
}

HRESULT Store::remove(std::uint32_t oid) {
    Query q(db_, "DELETE FROM contacts WHERE oid = ?1");
    if (!q)
        return store_failure();
    if (q.integer(1, oid).step() != SQLITE_DONE)
        return store_failure();
    return sqlite3_changes(db_) > 0 ? S_OK : S_FALSE;
}

} // namespace platform::contacts
