/*
 * Finds at run time which kernels the processor supports, listed slowest first because best_kernel
 * takes the last one.
 */
#include "voice/vector_kernel.h"

namespace voice {

std::vector<Kernel> usable_kernels() {
    std::vector<Kernel> kernels{Kernel::plain};
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        kernels.push_back(Kernel::avx2);
#endif
    return kernels;
}

Kernel best_kernel() {
    static const Kernel best = usable_kernels().back();
    return best;
}

} // namespace voice
