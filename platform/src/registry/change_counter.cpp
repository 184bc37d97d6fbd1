#include "change_counter.h"

#include <atomic>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry {
namespace {

constexpr std::size_t kSize = 2 * sizeof(std::uint64_t);

} // namespace

ChangeCounter::ChangeCounter(const std::string& db_path) {
    const int fd = ::open((db_path + "-changes").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st;
    // A new file grows to one page of zeros; a shorter one someone left is not ours to map.
    if (fstat(fd, &st) == 0 &&
        (st.st_size >= off_t(kSize) || (st.st_size == 0 && ftruncate(fd, 4096) == 0))) {
        void* mapped = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped != MAP_FAILED)
            words_ = static_cast<std::uint64_t*>(mapped);
    }
    ::close(fd);
}

ChangeCounter::~ChangeCounter() {
    if (words_)
        munmap(words_, kSize);
}

std::optional<std::uint64_t> ChangeCounter::settled_value() const {
    if (!words_)
        return std::nullopt;
    // Writes under way first: a write that is not yet under way commits after this read, and
    // one that has ended has bumped the count read next.
    if (std::atomic_ref<std::uint64_t>(words_[1]).load(std::memory_order_seq_cst) != 0)
        return std::nullopt;
    return std::atomic_ref<std::uint64_t>(words_[0]).load(std::memory_order_seq_cst);
}

void ChangeCounter::begin_write() {
    if (words_)
        std::atomic_ref<std::uint64_t>(words_[1]).fetch_add(1, std::memory_order_seq_cst);
}

void ChangeCounter::end_write() {
    if (!words_)
        return;
    std::atomic_ref<std::uint64_t>(words_[0]).fetch_add(1, std::memory_order_seq_cst);
    std::atomic_ref<std::uint64_t>(words_[1]).fetch_sub(1, std::memory_order_seq_cst);
}

} // namespace platform::registry
