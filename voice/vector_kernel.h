#pragma once
// The hot loops of features and matching come in kernels: plain C++ everywhere, and AVX2 on
// x86-64 processors that have it. Every kernel gives the same results bit for bit.
#include <vector>

namespace voice {

enum class Kernel { plain, avx2 };

// The kernels this processor runs, plain first.
std::vector<Kernel> usable_kernels();

// The fastest of them, chosen once.
Kernel best_kernel();

} // namespace voice
