#pragma once
// A count of the registry's changes, shared in memory by every program of the device. Each write
// bumps it after its commit, so a program that finds it where it last saw it knows that nothing
// it remembers is stale without asking the database.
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

    // The count, or nothing when the counter is unavailable.
    std::optional<std::uint64_t> value() const;
    void bump();

private:
    std::uint64_t* count_ = nullptr;
};

} // namespace platform::registry
