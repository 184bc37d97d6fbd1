/*
 * Keeps the key tree and its values in an SQLite database and remembers recent reads in memory.
 * Store::open sets up the connection, the layout and the prepared statements; later calls bind one
 * through Run, step it and turn the SQLite code into a registry error. Key lookups and reads of a
 * named value ask memo_holds first whether their memory is still current. Writes drop that memory
 * and announce themselves in the shared change counter before they touch the database, and those
 * of several steps go through write_transaction, which commits only when its body succeeds.
 */
#include "registry_store.h"

#include "../sqlite/write_ahead_log.h"
#include "platform/errors.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <sqlite3.h>

namespace platform::registry {

static_assert(std::endian::native == std::endian::little, "names are stored as UTF-16LE");

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr int kSchemaVersion = 1;

// Names are stored as UTF-16 blobs, so any code unit survives; `folded` is what is compared.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS keys (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER,
    name BLOB NOT NULL,
    folded BLOB NOT NULL,
    UNIQUE (parent, folded));
CREATE INDEX IF NOT EXISTS keys_by_parent ON keys (parent);
CREATE TABLE IF NOT EXISTS vals (
    id INTEGER PRIMARY KEY,
    owner INTEGER NOT NULL,
    name BLOB NOT NULL,
    folded BLOB NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE (owner, folded));
CREATE INDEX IF NOT EXISTS vals_by_owner ON vals (owner);
INSERT OR IGNORE INTO keys (id, parent, name, folded) VALUES
    (1, NULL, x'', x''), (2, NULL, x'', x''), (3, NULL, x'', x''), (4, NULL, x'', x'');
PRAGMA user_version = 1;
)";

// Keys never reuse an id (AUTOINCREMENT), so a handle of a deleted key never finds a newer one.
// The tree walks use UNION, not UNION ALL, so a damaged file whose parents loop still ends.
constexpr const char* kTree = "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION "
                              "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) ";

// Halving the byte count drops an odd last byte. SQLite gives a null pointer for an empty blob, so
// nothing is copied then.
std::u16string name_column(sqlite3_stmt* statement, int column) {
    const void* bytes = sqlite3_column_blob(statement, column);
    int size = sqlite3_column_bytes(statement, column);
    std::u16string name(std::size_t(size) / 2, u'\0');
    if (bytes && !name.empty())
        std::memcpy(name.data(), bytes, name.size() * 2);
    return name;
}

// The size is set even when nothing is copied, so a caller can learn how much room it needs: 10
// bytes of data against a capacity of 4 give size 10 and copied false. Empty data with a buffer
// counts as copied.
void take_value(sqlite3_stmt* statement, int type_column, int data_column, ValueRead& read) {
    read.type = DWORD(sqlite3_column_int64(statement, type_column));
    const void* data = sqlite3_column_blob(statement, data_column);
    read.size = data ? DWORD(sqlite3_column_bytes(statement, data_column)) : 0;
    read.copied = false;
    if (read.buffer && read.size <= read.capacity) {
        if (read.size > 0)
            std::memcpy(read.buffer, data, read.size);
        read.copied = true;
    }
}

// Reads one integer from a pragma.
int pragma_int(sqlite3* db, const char* sql, int& value) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            value = sqlite3_column_int(statement, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    return rc;
}

} // namespace

// Owns a prepared statement for as long as the store lives. Run borrows it for a single execution
// and leaves it ready for the next.
class Statement {
public:
    explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
    ~Statement() { sqlite3_finalize(statement_); }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_;
};

namespace {

// Binds, steps and finally resets one prepared statement; the reset ends its read snapshot.
class Run {
public:
    explicit Run(Statement* statement) : statement_(statement->get()) {}
    ~Run() { sqlite3_reset(statement_); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Run& integer(int index, std::int64_t value) {
        keep(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    // SQLITE_STATIC makes SQLite keep the pointer instead of copying the bytes, so the caller's
    // buffer must stay alive and unchanged until the statement has been stepped.
    Run& blob(int index, const void* data, std::size_t size) {
        // A zero-length blob, not NULL, even without a pointer.
        keep(size == 0 ? sqlite3_bind_zeroblob(statement_, index, 0)
                       : sqlite3_bind_blob(statement_, index, data, int(size), SQLITE_STATIC));
        return *this;
    }
    Run& name(int index, const std::u16string& text) {
        return blob(index, text.data(), text.size() * sizeof(char16_t));
    }
    // A failed bind must not run the statement with an older binding.
    int step() { return bind_result_ == SQLITE_OK ? sqlite3_step(statement_) : bind_result_; }
    sqlite3_stmt* get() const { return statement_; }

private:
    // Keeps the first failure, so a later bind that succeeds cannot hide it from step.
    void keep(int rc) {
        if (bind_result_ == SQLITE_OK)
            bind_result_ = rc;
    }
    sqlite3_stmt* statement_;
    int bind_result_ = SQLITE_OK;
};

} // namespace

std::unique_ptr<Store> Store::open(const std::string& path, LONG& error) {
    // Stands for each early return below until prepare_all supplies its own result.
    error = ERROR_REGISTRY_IO_FAILED;
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's lock on the connection, so only one thread at a time may use a
    // store.
    int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite can hand back a connection even when opening fails, and it still has to be closed.
    // The store takes ownership before rc is checked, so its destructor does that.
    std::unique_ptr<Store> store(new Store(db));
    if (rc != SQLITE_OK)
        return nullptr;
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Reading the header here is what rejects a file that is not a database.
    if (sqlite::use_write_ahead_log(db, kBusyTimeoutMs) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    int version = 0;
    if (pragma_int(db, "PRAGMA user_version", version) != SQLITE_OK)
        return nullptr;
    // SQLite reports user_version 0 for a file in which it was never set, and that includes a
    // newly created one.
    if (version == 0) {
        // Several processes may meet a new file at once: the first one in creates the layout.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return nullptr;
        // The version is read again under the write lock. If another process made the layout while
        // this one waited, it is now 1 and the schema is skipped; if it is still 0, the tables,
        // the root rows and the new version are committed together.
        bool done =
            pragma_int(db, "PRAGMA user_version", version) == SQLITE_OK &&
            (version != 0 || sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK) &&
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!done) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return nullptr;
        }
        // Here this process ran the schema itself, and the variable still holds the 0 read before
        // it.
        if (version == 0)
            version = kSchemaVersion;
    }
    if (version != kSchemaVersion)
        return nullptr;
    // Statements are compiled against existing tables, so this has to follow the creation of the
    // layout.
    error = store->prepare_all();
    if (error != ERROR_SUCCESS)
        return nullptr;
    store->changes_ = std::make_unique<ChangeCounter>(path);
    return store;
}

Store::Store(sqlite3* db) : db_(db) {}

// Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
// ones.
Store::~Store() {
    statements_.clear();
    sqlite3_close(db_);
}

// Compiles the whole table of statements and stores each in its member. The two tree deletions are
// joined from kTree first, and those strings have to outlive the loop because the table only
// points into them.
LONG Store::prepare_all() {
    const std::string tree = kTree;
    const std::string delete_values = tree + "DELETE FROM vals WHERE owner IN tree";
    const std::string delete_keys = tree + "DELETE FROM keys WHERE id IN tree";
    const struct {
        Statement** slot;
        const char* sql;
    } table[] = {
        {&find_child_, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2"},
        {&insert_key_, "INSERT INTO keys (parent, name, folded) VALUES (?1, ?2, ?3)"},
        {&key_exists_, "SELECT 1 FROM keys WHERE id = ?1"},
        {&subkey_at_, "SELECT name FROM keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2"},
        {&delete_tree_values_, delete_values.c_str()},
        {&delete_tree_keys_, delete_keys.c_str()},
        {&get_value_, "SELECT type, data FROM vals WHERE owner = ?1 AND folded = ?2"},
        // Overwriting keeps the value's place in the enumeration and the case first given.
        {&put_value_, "INSERT INTO vals (owner, name, folded, type, data) "
                      "SELECT id, ?2, ?3, ?4, ?5 FROM keys WHERE id = ?1 "
                      "ON CONFLICT (owner, folded) DO UPDATE SET type = excluded.type, "
                      "data = excluded.data"},
        {&delete_value_, "DELETE FROM vals WHERE owner = ?1 AND folded = ?2"},
        {&value_at_,
         "SELECT name, type, data FROM vals WHERE owner = ?1 ORDER BY id LIMIT 1 OFFSET ?2"},
        {&begin_, "BEGIN IMMEDIATE"},
        {&begin_read_, "BEGIN"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&data_version_, "PRAGMA data_version"},
    };
    for (const auto& entry : table) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, entry.sql, -1, SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return ERROR_REGISTRY_IO_FAILED;
        }
        // The vector holds pointers, so a Statement keeps its address when the vector grows and
        // the member set from it stays valid.
        statements_.push_back(std::make_unique<Statement>(statement));
        *entry.slot = statements_.back().get();
    }
    return ERROR_SUCCESS;
}

// The low byte of an extended SQLite code is its primary code: 517, a kind of busy, gives 517 &
// 0xFF = 5, SQLITE_BUSY. Lack of memory and lock conflicts can pass, so they leave the store
// usable; other codes mark it broken.
LONG Store::failure(int code) {
    int primary = code & 0xFF;
    if (primary == SQLITE_NOMEM)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED)
        broken_ = true;
    return ERROR_REGISTRY_IO_FAILED;
}

// True means the remembered reads may be used. The cheap test compares the shared count; if that
// is unsettled or has moved, the database's own data version decides. On false the memory has been
// emptied and tied to the version just read, so the caller can read the database and remember the
// result.
bool Store::memo_holds() {
    // The shared count is taken before the database is asked, so a write committed meanwhile
    // shows at the next read. While a write is under way there is no count to trust.
    const std::optional<std::uint64_t> changes =
        changes_ ? changes_->settled_value() : std::nullopt;
    if (changes && memo_version_ >= 0 && memo_changes_ == changes)
        return true;
    // Stored even when there is no settled count: the next call then cannot match on it and asks
    // the database again.
    memo_changes_ = changes;
    Run run(data_version_);
    const int rc = run.step();
    const std::int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(run.get(), 0) : -1;
    if (version >= 0 && version == memo_version_)
        return true;
    // forget_reads resets the version to -1, so the new one has to be stored after it.
    forget_reads();
    memo_version_ = version;
    return false;
}

bool Store::may_remember() const {
    // Enough for the reads a program repeats; a program reading many more simply reads them.
    constexpr std::size_t kMaxRemembered = 256;
    // Both maps share the limit: 200 keys and 56 values fill it. Nothing is evicted singly; room
    // returns when forget_reads empties both.
    return memo_version_ >= 0 && memo_keys_.size() + memo_values_.size() < kMaxRemembered;
}

Store::WriteUnderWay::WriteUnderWay(ChangeCounter* changes) : changes_(changes) {
    if (changes_)
        changes_->begin_write();
}

// Runs on every way out of a write, so a failed one is also taken off the writes under way. It
// bumps the count too, which costs other programs no more than a question to the database.
Store::WriteUnderWay::~WriteUnderWay() {
    if (changes_)
        changes_->end_write();
}

// SQLite's data_version does not move for commits made on the same connection, so memo_holds could
// not notice this store's own writes. Each write therefore calls this before it starts.
void Store::forget_reads() {
    memo_keys_.clear();
    memo_values_.clear();
    memo_version_ = -1;
}

// Roots need no query: their rows come with the layout and delete_key refuses to remove them.
LONG Store::check_key(KeyId key) {
    if (is_root_id(key))
        return ERROR_SUCCESS;
    Run run(key_exists_);
    int rc = run.integer(1, key).step();
    if (rc == SQLITE_ROW)
        return ERROR_SUCCESS;
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : failure(rc);
}

// An empty result can mean that the item is absent or that the key itself is gone. This tells the
// two apart, and an error from the check takes precedence over `otherwise`.
LONG Store::missing_key_or(KeyId key, LONG otherwise) {
    LONG result = check_key(key);
    return result == ERROR_SUCCESS ? otherwise : result;
}

// The table keeps parent and folded name unique, so one step finds the only possible match.
LONG Store::find_child(KeyId parent, const Name& name, KeyId& child) {
    Run run(find_child_);
    int rc = run.integer(1, parent).name(2, name.folded).step();
    if (rc == SQLITE_ROW) {
        child = sqlite3_column_int64(run.get(), 0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : failure(rc);
}

// Follows the names one level at a time from `base`. When creation is allowed, a missing name is
// inserted and the walk goes on below it: with A present, the path A, B, C adds B under A and then
// C under B. Such a walk must run inside a write transaction, or a failure at C would leave B
// behind. `found` is set only when the whole path succeeds.
LONG Store::walk(KeyId base, const std::vector<Name>& names, Creation creation, KeyId& found,
                 bool& created) {
    KeyId current = base;
    for (const Name& name : names) {
        KeyId child = 0;
        LONG result = find_child(current, name, child);
        if (result == ERROR_FILE_NOT_FOUND && creation != Creation::none) {
            if (creation == Creation::denied)
                return ERROR_ACCESS_DENIED;
            Run run(insert_key_);
            int rc = run.integer(1, current).name(2, name.text).name(3, name.folded).step();
            if (rc != SQLITE_DONE)
                return failure(rc);
            // The id column is the table's rowid, so the last inserted rowid is the new key's id.
            child = sqlite3_last_insert_rowid(db_);
            created = true;
        } else if (result != ERROR_SUCCESS) {
            return result;
        }
        current = child;
    }
    found = current;
    return ERROR_SUCCESS;
}

// No names mean the base key itself, which still has to exist. With names, a missing one is
// reported as ERROR_KEY_DELETED if the base has gone.
LONG Store::lookup(KeyId base, const std::vector<Name>& names, KeyId& found) {
    if (names.empty()) {
        found = base;
        return check_key(base);
    }
    bool created = false;
    LONG result = walk(base, names, Creation::none, found, created);
    return result == ERROR_FILE_NOT_FOUND ? missing_key_or(base, result) : result;
}

// False says only that the path is not remembered, never that the key is missing; callers go on to
// find_key. Unchecked names do no harm here, since entries come only from keys that were found.
bool Store::remembered_key(KeyId base, const std::u16string& folded_path, KeyId& found) {
    if (!memo_holds())
        return false;
    auto known = memo_keys_.find(std::pair<KeyId, std::u16string_view>{base, folded_path});
    if (known == memo_keys_.end())
        return false;
    found = known->second;
    return true;
}

LONG Store::find_key(KeyId base, const std::vector<Name>& names, KeyId& found) {
    // The same form as folded_key_path gives.
    MemoKey memo{base, {}};
    std::size_t length = 0;
    for (const Name& name : names)
        length += name.folded.size() + 1;
    memo.second.reserve(length);
    // Names a and b give "A\B\". The closing separator belongs to the form, and no names give an
    // empty string.
    for (const Name& name : names)
        memo.second += name.folded + u'\\';
    if (memo_holds()) {
        auto known = memo_keys_.find(memo);
        if (known != memo_keys_.end()) {
            found = known->second;
            return ERROR_SUCCESS;
        }
    }
    LONG result = ERROR_SUCCESS;
    if (names.size() < 2) {
        result = lookup(base, names, found);
    } else {
        // One read transaction for the whole path: each one of its own costs the file locks
        // again.
        int rc = Run(begin_read_).step();
        if (rc != SQLITE_DONE)
            return failure(rc);
        result = lookup(base, names, found);
        // Nothing was written, so the lookup's result stands even if the commit fails. The
        // transaction must still be ended, because SQLite refuses a BEGIN inside an open one.
        if (Run(commit_).step() != SQLITE_DONE)
            Run(rollback_).step();
    }
    // Only keys that were found are remembered; a missing path is looked up anew each time.
    if (result == ERROR_SUCCESS && may_remember())
        memo_keys_[memo] = found;
    return result;
}

template <class Body>
LONG Store::write_transaction(Body&& body) {
    // The order matters: the memory is dropped and the write announced before the lock is taken,
    // and `under_way` lives until after the commit or rollback. Other programs thus never see a
    // settled count while a commit is in progress.
    forget_reads();
    WriteUnderWay under_way(changes_.get());
    int rc = Run(begin_).step();
    if (rc != SQLITE_DONE)
        return failure(rc);
    LONG result = body();
    if (result == ERROR_SUCCESS) {
        rc = Run(commit_).step();
        if (rc == SQLITE_DONE)
            return ERROR_SUCCESS;
        result = failure(rc);
    }
    // Reached when the body or the commit failed; it undoes every step and frees the connection
    // for the next transaction.
    Run(rollback_).step();
    return result;
}

LONG Store::create_key(KeyId base, const std::vector<Name>& names, bool may_create, KeyId& found,
                       bool& created) {
    created = false;
    // Most opens find every key: only a missing one takes the write lock.
    LONG result = find_key(base, names, found);
    if (result != ERROR_FILE_NOT_FOUND)
        return result;
    return write_transaction([&] {
        // The base may have been deleted before the lock was obtained, and the insert does not
        // check its parent, so without this test a key could be created under nothing. The walk
        // also repeats the search: if another process has just made the key, it is found and
        // `created` stays false.
        LONG status = check_key(base);
        if (status != ERROR_SUCCESS)
            return status;
        return walk(base, names, may_create ? Creation::allowed : Creation::denied, found, created);
    });
}

LONG Store::delete_key(KeyId base, const std::vector<Name>& names) {
    return write_transaction([&] {
        KeyId key = 0;
        LONG status = lookup(base, names, key);
        if (status != ERROR_SUCCESS)
            return status;
        // An empty path on a root handle leads to the root itself.
        if (is_root_id(key))
            return LONG(ERROR_ACCESS_DENIED);
        // Values go first because their owners are found by walking the key rows. With those rows
        // gone, the walk would yield just the starting id and leave the values of all deeper keys
        // behind.
        for (Statement* statement : {delete_tree_values_, delete_tree_keys_}) {
            Run run(statement);
            int rc = run.integer(1, key).step();
            if (rc != SQLITE_DONE)
                return failure(rc);
        }
        return LONG(ERROR_SUCCESS);
    });
}

// The index is a position in order of creation, not a lasting number: once the subkey at 0 is
// deleted, the one at 1 moves to 0. A caller that deletes while counting upwards skips entries.
LONG Store::subkey_at(KeyId key, DWORD index, std::u16string& name) {
    Run run(subkey_at_);
    int rc = run.integer(1, key).integer(2, index).step();
    if (rc == SQLITE_ROW) {
        name = name_column(run.get(), 0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? missing_key_or(key, ERROR_NO_MORE_ITEMS) : failure(rc);
}

// Answers from memory when it can, including the answer that a value does not exist. The memory
// and the database fill `read` by the same rules, so callers cannot tell which one replied.
LONG Store::read_value(KeyId key, const Name& name, ValueRead& read) {
    const std::pair<KeyId, std::u16string_view> memo{key, name.folded};
    if (memo_holds()) {
        auto known = memo_values_.find(memo);
        if (known != memo_values_.end()) {
            const RememberedValue& value = known->second;
            if (value.result != ERROR_SUCCESS)
                return value.result;
            read.type = value.type;
            read.size = DWORD(value.data.size());
            read.copied = false;
            if (read.buffer && read.size <= read.capacity) {
                std::copy(value.data.begin(), value.data.end(), read.buffer);
                read.copied = true;
            }
            return ERROR_SUCCESS;
        }
    }
    Run run(get_value_);
    int rc = run.integer(1, key).name(2, name.folded).step();
    if (rc == SQLITE_ROW) {
        take_value(run.get(), 0, 1, read);
        // Remembered even if the caller's buffer was missing or too small, so asking for the size
        // and then for the data can take one query. Empty data comes as a null pointer with size
        // 0, which makes an empty vector.
        if (may_remember()) {
            const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(run.get(), 1));
            memo_values_[MemoKey(memo)] = {ERROR_SUCCESS, read.type,
                                           std::vector<BYTE>(data, data + read.size)};
        }
        return ERROR_SUCCESS;
    }
    if (rc != SQLITE_DONE)
        return failure(rc);
    const LONG result = missing_key_or(key, ERROR_FILE_NOT_FOUND);
    // Only a missing value under an existing key is remembered; a deleted key or a failure is not.
    if (result == ERROR_FILE_NOT_FOUND && may_remember())
        memo_values_[MemoKey(memo)] = {ERROR_FILE_NOT_FOUND, 0, {}};
    return result;
}

LONG Store::write_value(KeyId key, const Name& name, DWORD type, const BYTE* data, DWORD size) {
    forget_reads();
    // Declared before the Run, so it is destroyed after it: the statement is reset before the
    // write counts as ended. A single statement commits by itself and needs no explicit
    // transaction.
    WriteUnderWay under_way(changes_.get());
    Run run(put_value_);
    int rc = run.integer(1, key)
                 .name(2, name.text)
                 .name(3, name.folded)
                 .integer(4, type)
                 .blob(5, data, size)
                 .step();
    if (rc != SQLITE_DONE)
        return failure(rc);
    // The insert takes its owner from the keys table, so a deleted key supplies no row and nothing
    // changes. An overwrite counts as a change even when the data is the same.
    return sqlite3_changes(db_) > 0 ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

LONG Store::delete_value(KeyId key, const Name& name) {
    forget_reads();
    WriteUnderWay under_way(changes_.get());
    Run run(delete_value_);
    int rc = run.integer(1, key).name(2, name.folded).step();
    if (rc != SQLITE_DONE)
        return failure(rc);
    // No row removed means that either the value or its key is missing, and the check decides
    // which.
    return sqlite3_changes(db_) > 0 ? ERROR_SUCCESS : missing_key_or(key, ERROR_FILE_NOT_FOUND);
}

// Enumerates by position like subkey_at and bypasses the memory. The name is set even when the
// data does not fit the buffer.
LONG Store::value_at(KeyId key, DWORD index, std::u16string& name, ValueRead& read) {
    Run run(value_at_);
    int rc = run.integer(1, key).integer(2, index).step();
    if (rc == SQLITE_ROW) {
        name = name_column(run.get(), 0);
        take_value(run.get(), 1, 2, read);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? missing_key_or(key, ERROR_NO_MORE_ITEMS) : failure(rc);
}

LONG Store::flush() {
    // Passive mode copies what it can without waiting for readers or writers.
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // A checkpoint that meets readers is finished later by another one; that is no failure.
    if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return ERROR_SUCCESS;
    return failure(rc);
}

} // namespace platform::registry
