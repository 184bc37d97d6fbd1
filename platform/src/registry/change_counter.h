#pragma once
// A count of the registry's changes, shared in memory by every program of the device, and beside
// it the number of writes under way. A write is counted as under way before it starts and the
// count is bumped after its commit, so a program that finds no write under way and the count
// where it last saw it knows that nothing it remembers is stale without asking the database. A
// writer that dies mid-way leaves its write under way for good: programs then always ask.
#include <cstdint>
#include <optional>
#include <string>

namespace platform::registry {

class ChangeCounter {
public:
    // The counter kept beside the database at `db_path`; unavailable when it cannot be mapped.
    explicit ChangeCounter(const std::string& db_path);
    ~ChangeCounter();
    ChangeCounter(const ChangeCounter&) = delete;
    ChangeCounter& operator=(const ChangeCounter&) = delete;

    // The count while no write is under way; nothing during a write or when the counter is
    // unavailable.
    std::optional<std::uint64_t> settled_value() const;
    // Around every write, whether it commits or not.
    void begin_write();
    void end_write();

private:
    // [0] the count of changes, [1] the writes under way.
    std::uint64_t* words_ = nullptr;
};

} // namespace platform::registry
