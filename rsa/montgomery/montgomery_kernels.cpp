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

std::span<const MontgomeryKernel* const> montgomeryKernels() {
    static const MontgomeryKernel* const kernels[] = {&portableMontgomeryKernel(), &adxMontgomeryKernel(),
                                                      &ifmaMontgomeryKernel()};
    return kernels;
}

// The vector kernel is as fast as the others on moduli of a word or two and
// several times faster at the key sizes (512 to 2048 bits); beyond the sizes
// it serves, and on CPUs without it, the adx kernel takes over, and the
// portable one where that is missing too.
const MontgomeryKernel& montgomeryKernelFor(int modulusBits, const char* requested) {
    if (requested != nullptr) {
        for (const MontgomeryKernel* kernel : montgomeryKernels())
            if (std::strcmp(kernel->name(), requested) == 0 && serves(*kernel, modulusBits)) return *kernel;
    }
    for (const MontgomeryKernel* kernel : {&ifmaMontgomeryKernel(), &adxMontgomeryKernel()})
        if (serves(*kernel, modulusBits)) return *kernel;
    return portableMontgomeryKernel();
}

const MontgomeryKernel& montgomeryKernelFor(int modulusBits) {
    static const char* const requested = std::getenv("TESSARIN_KERNEL");
    return montgomeryKernelFor(modulusBits, requested);
}
