// Which Montgomery kernels the program has, which one a modulus gets, and the
// masked table read they share unless they have a faster one.

#include <cstdlib>
#include <cstring>

#include "rsa/montgomery/montgomery_kernel.h"
#include "rsa/montgomery/montgomery_limbs.h"

namespace {

bool serves(const MontgomeryKernel& kernel, int modulusBits) {
    return kernel.runsOnThisCpu() && modulusBits <= kernel.maxModulusBits();
}

}  // namespace

void MontgomeryKernel::select(uint64_t* out, const uint64_t* table, int entries, int index,
                              const MontgomeryShape& shape) const {
    selectEntry(out, table, entries, shape.storedWords, index);
}

// Slowest first. A build for other CPUs than x86-64 has the portable kernel
// alone (TESSARIN_PORTABLE_ONLY).
std::span<const MontgomeryKernel* const> montgomeryKernels() {
    static const MontgomeryKernel* const kernels[] = {&portableMontgomeryKernel(),
#ifndef TESSARIN_PORTABLE_ONLY
                                                      &adxMontgomeryKernel(), &ifmaMontgomeryKernel()
#endif
    };
    return kernels;
}

// The last kernel that serves: the vector kernel is as fast as the others on
// moduli of a word or two and several times faster at the key sizes (512 to
// 4096 bits); beyond the sizes it serves, and on CPUs without it, the adx
// kernel takes over, and the portable one where that is missing too.
const MontgomeryKernel& montgomeryKernelFor(int modulusBits, const char* requested) {
    if (requested != nullptr) {
        for (const MontgomeryKernel* kernel : montgomeryKernels())
            if (std::strcmp(kernel->name(), requested) == 0 && serves(*kernel, modulusBits)) return *kernel;
    }
    const auto kernels = montgomeryKernels();
    for (auto kernel = kernels.rbegin(); kernel != kernels.rend(); ++kernel)
        if (serves(**kernel, modulusBits)) return **kernel;
    return portableMontgomeryKernel();
}

const MontgomeryKernel& montgomeryKernelFor(int modulusBits) {
    static const char* const requested = std::getenv("TESSARIN_KERNEL");
    return montgomeryKernelFor(modulusBits, requested);
}
