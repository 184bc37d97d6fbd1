#pragma once
// One connection to the registry database. Used by one thread at a time (see store_cache.h).
// Keys are rows with a parent; values belong to a key. Every write is one short transaction.
#include "change_counter.h"
#include "registry_names.h"

#include "platform/errors.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::registry {

using KeyId = std::int64_t;

// The four roots have fixed ids, in the order of their handles 0x80000000..0x80000003.
constexpr KeyId kFirstRootId = 1;
constexpr KeyId kRootCount = 4;
inline bool is_root_id(KeyId id) {
    return id >= kFirstRootId && id < kFirstRootId + kRootCount;
}

// Largest value the registry holds.
constexpr DWORD kMaxValueSize = 1u << 20;

// What a value read reports. The data is copied only when it fits `capacity`.
struct ValueRead {
    BYTE* buffer = nullptr;
    DWORD capacity = 0;
    DWORD type = 0;
    DWORD size = 0;
    bool copied = false;
};

class Statement;

class Store {
public:
    // Opens (creating when missing) the database at `path`. A file that is not a registry
    // database fails with ERROR_REGISTRY_IO_FAILED and is left as it is.
    static std::unique_ptr<Store> open(const std::string& path, LONG& error);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // True once an error suggests the file itself is damaged or gone; the cache then reopens.
    bool broken() const { return broken_; }

    // ERROR_SUCCESS, or ERROR_KEY_DELETED when the key no longer exists.
    LONG check_key(KeyId key);
    // The key found before at `folded_path` (see folded_key_path) below `base`, when that is
    // still remembered: no names to split, no database to ask.
    bool remembered_key(KeyId base, const std::u16string& folded_path, KeyId& found);
    // Follows `names` down from `base`: ERROR_FILE_NOT_FOUND when one is missing.
    LONG find_key(KeyId base, const std::vector<Name>& names, KeyId& found);
    // Follows `names` down from `base`, creating what is missing when `may_create` (else
    // ERROR_ACCESS_DENIED where a key would have to be made).
    LONG create_key(KeyId base, const std::vector<Name>& names, bool may_create, KeyId& found,
                    bool& created);
    // Deletes the key below `base` named by `names` (or `base` itself) with everything below it.
    LONG delete_key(KeyId base, const std::vector<Name>& names);
    LONG subkey_at(KeyId key, DWORD index, std::u16string& name);

    LONG read_value(KeyId key, const Name& name, ValueRead& read);
    LONG write_value(KeyId key, const Name& name, DWORD type, const BYTE* data, DWORD size);
    LONG delete_value(KeyId key, const Name& name);
    LONG value_at(KeyId key, DWORD index, std::u16string& name, ValueRead& read);

    // Copies committed changes into the main file and syncs it.
    LONG flush();

private:
    explicit Store(sqlite3* db);
    LONG prepare_all();
    LONG failure(int code);
    LONG missing_key_or(KeyId key, LONG otherwise);
    LONG find_child(KeyId parent, const Name& name, KeyId& child);
    LONG lookup(KeyId base, const std::vector<Name>& names, KeyId& found);
    enum class Creation { none, allowed, denied };
    LONG walk(KeyId base, const std::vector<Name>& names, Creation creation, KeyId& found,
              bool& created);
    // Runs `body` inside BEGIN IMMEDIATE; commits when it succeeds, rolls back otherwise.
    template <class Body>
    LONG write_transaction(Body&& body);

    // Reads remembered while the database stays the same, so that a value read on every call
    // (the log switch) costs one check: "PRAGMA data_version" tells of commits by other
    // connections, and this connection's own writes forget everything. While no write is under
    // way and the shared count of changes stays put, not even that check is made.
    struct RememberedValue {
        LONG result = ERROR_SUCCESS; // or ERROR_FILE_NOT_FOUND: the key holds no such value
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    using MemoKey = std::pair<KeyId, std::u16string>;
    // Orders keys by id, then name; a name given as a view is looked up without a copy.
    struct MemoOrder {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            if (a.first != b.first)
                return a.first < b.first;
            return std::u16string_view(a.second) < std::u16string_view(b.second);
        }
    };
    // True when what is remembered still holds; forgets it otherwise.
    bool memo_holds();
    // Whether a read may be remembered now (the check succeeded and there is room).
    bool may_remember() const;
    void forget_reads();
    // Tells every program, from before a write starts until after it ended, that what it
    // remembers may be stale.
    class WriteUnderWay {
    public:
        explicit WriteUnderWay(ChangeCounter* changes);
        ~WriteUnderWay();
        WriteUnderWay(const WriteUnderWay&) = delete;
        WriteUnderWay& operator=(const WriteUnderWay&) = delete;

    private:
        ChangeCounter* changes_;
    };

    sqlite3* db_;
    bool broken_ = false;
    std::vector<std::unique_ptr<Statement>> statements_;
    Statement* find_child_ = nullptr;
    Statement* insert_key_ = nullptr;
    Statement* key_exists_ = nullptr;
    Statement* subkey_at_ = nullptr;
    Statement* delete_tree_values_ = nullptr;
    Statement* delete_tree_keys_ = nullptr;
    Statement* get_value_ = nullptr;
    Statement* put_value_ = nullptr;
    Statement* delete_value_ = nullptr;
    Statement* value_at_ = nullptr;
    Statement* begin_ = nullptr;
    Statement* begin_read_ = nullptr;
    Statement* commit_ = nullptr;
    Statement* rollback_ = nullptr;
    Statement* data_version_ = nullptr;
    std::int64_t memo_version_ = -1;
    // The programs' shared count of changes when the database last confirmed what is remembered.
    std::unique_ptr<ChangeCounter> changes_;
    std::optional<std::uint64_t> memo_changes_;
    std::map<MemoKey, KeyId, MemoOrder> memo_keys_;             // base and folded path -> key
    std::map<MemoKey, RememberedValue, MemoOrder> memo_values_; // key and folded name -> value
};

} // namespace platform::registry
