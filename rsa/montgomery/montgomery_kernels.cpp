// Which Montgomery kernels this CPU runs, and which one a modulus gets.

#include "rsa/montgomery/montgomery_kernel.h"

namespace {

struct KernelList {
    const MontgomeryKernel* kernels[2];
    int count;
};

const KernelList& kernelList() {
    static const KernelList list = [] {
        KernelList l{{&portableMontgomeryKernel(), nullptr}, 1};
        if (const MontgomeryKernel* ifma = ifmaMontgomeryKernel()) l.kernels[l.count++] = ifma;
        return l;
    }();
    return list;
}

}  // namespace

std::span<const MontgomeryKernel* const> montgomeryKernels() {
    const KernelList& list = kernelList();
    return {list.kernels, static_cast<std::size_t>(list.count)};
}

// The vector kernel is as fast as the portable one on moduli of a word or two
// and several times faster at the key sizes (512 to 2048 bits); beyond the
// sizes it serves the portable one takes over.
const MontgomeryKernel& fastestMontgomeryKernel(int modulusBits) {
    const MontgomeryKernel* ifma = ifmaMontgomeryKernel();
    if (ifma != nullptr && modulusBits <= ifma->maxModulusBits()) return *ifma;
    return portableMontgomeryKernel();
}
