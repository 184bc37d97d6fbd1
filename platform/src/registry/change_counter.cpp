#include "change_counter.h"

#include <atomic>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry {

ChangeCounter::ChangeCounter(const std::string& db_path) {
    const int fd = ::open((db_path + "-changes").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st;
    // A new file grows to one page of zeros; a shorter one someone left is not ours to map.
    if (fstat(fd, &st) == 0 && (st.st_size >= off_t(sizeof(std::uint64_t)) ||
                                (st.st_size == 0 && ftruncate(fd, 4096) == 0))) {
        void* mapped =
            mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped != MAP_FAILED)
            count_ = static_cast<std::uint64_t*>(mapped);
    }
    ::close(fd);
}

ChangeCounter::~ChangeCounter() {
    if (count_)
        munmap(count_, sizeof(std::uint64_t));
}

std::optional<std::uint64_t> ChangeCounter::value() const {
    if (!count_)
        return std::nullopt;
    return std::atomic_ref<std::uint64_t>(*count_).load(std::memory_order_acquire);
}

void ChangeCounter::bump() {
    if (count_)
        std::atomic_ref<std::uint64_t>(*count_).fetch_add(1, std::memory_order_acq_rel);
}

} // namespace platform::registry
