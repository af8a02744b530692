// Core cycles per Montgomery product of the IFMA kernel at 1024 and 2048
// bits, alone and two at once (multiplyPair, as the halves of a CRT
// decryption run), beside the bound the multiply-add units set: the
// vpmadd52 count of one product over the two the CPU issues per cycle. Each
// size twice: modulo the modulus as given, and modulo its multiple with an
// all-ones lowest limb, which is what exponentiations use.
// Without access to the cycle counter the core clock is measured first, by a
// chain of dependent additions (one per cycle). The clock and each product's
// time are the least over many short runs, so that time taken from this
// virtual CPU by others (which still counts as this thread's) weighs on
// neither, and load on the machine only lengthens the run.

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/comparison.h"
#include "rsa/montgomery/montgomery_kernel.h"
#include "rsa/montgomery/montgomery_limbs.h"

namespace {

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Core cycles per second: a loop of dependent additions takes one cycle each.
double coreHertz() {
    constexpr long Additions = 1'000'000;
    constexpr int Trials = 400;
    double best = 1e9;
    for (int trial = 0; trial < Trials; ++trial) {
        long counter = Additions, sum = 0;
        const double start = threadSeconds();
        asm volatile("1:\n\t"
                     "addq $1, %[sum]\n\t"
                     "decq %[counter]\n\t"
                     "jnz 1b"
                     : [sum] "+r"(sum), [counter] "+r"(counter));
        best = std::min(best, threadSeconds() - start);
    }
    return static_cast<double>(Additions) / best;
}

// One odd modulus of `bits` bits and operands below it, in the kernel's
// layout; with `multiple`, as MontgomeryParams takes it for a kernel that
// prefers it, the multiple of the modulus with an all-ones lowest limb.
struct KernelOperands {
    MontgomeryShape shape;
    std::vector<uint64_t> modulus, a, b, r1, r2;
    MontgomeryModulus m;

    KernelOperands(const MontgomeryKernel& kernel, int bits, bool paired, bool multiple)
        : shape(shapeFor(kernel, multiple ? bits + kernel.limbBits() : bits, paired)) {
        const int limbBits = kernel.limbBits();
        std::mt19937_64 rng(static_cast<unsigned long>(bits));
        std::vector<uint64_t> plain(shape.limbs, 0);
        for (int bit = 0; bit < bits; ++bit)
            if (bit == 0 || bit == bits - 1 || (rng() & 1)) plain[bit / limbBits] |= uint64_t{1} << (bit % limbBits);
        if (multiple)
            multiplyByLimb(plain.data(), plain.data(), negativeInverse(plain[0], limbBits), shape.limbs, limbBits);
        modulus = stored(kernel, plain);
        const uint64_t inverse = negativeInverse(plain[0], limbBits);
        for (uint64_t& limb : plain) limb >>= 1;  // below the modulus
        a = stored(kernel, plain);
        b = a;
        r1 = r2 = a;
        m = {modulus.data(), inverse, shape};
    }

    static MontgomeryShape shapeFor(const MontgomeryKernel& kernel, int bits, bool paired) {
        return paired ? kernel.pairedShape(bits) : kernel.shape(bits);
    }

    std::vector<uint64_t> stored(const MontgomeryKernel& kernel, const std::vector<uint64_t>& plain) const {
        std::vector<uint64_t> s(shape.storedWords);
        kernel.store(s.data(), plain.data(), shape);
        return s;
    }
};

// Least seconds per call of `run` over batches.
template <typename Run>
double leastSecondsPerCall(Run run) {
    constexpr int Calls = 500, Batches = 200;
    double best = 1e9;
    for (int batch = 0; batch < Batches; ++batch) {
        const double start = threadSeconds();
        for (int i = 0; i < Calls; ++i) run();
        best = std::min(best, (threadSeconds() - start) / Calls);
    }
    return best;
}

// vpmadd52 instructions of one product: per limb step 4 per register, and
// one for the quotient unless the modulus's lowest limb is all ones
// (montgomery_ifma.cpp).
int multiplyAdds(const MontgomeryModulus& m) {
    const int registers = m.shape.storedWords / 8;
    return m.shape.limbs * (4 * registers + (m.inverse == 1 ? 0 : 1));
}

// One product alone and each of a pair, for one form of the modulus.
std::string cyclesLine(const MontgomeryKernel& kernel, int bits, bool multiple, double hertz) {
    KernelOperands alone(kernel, bits, false, multiple);
    KernelOperands paired(kernel, bits, true, multiple);
    const double single =
        leastSecondsPerCall([&] { kernel.multiply(alone.r1.data(), alone.r1.data(), alone.b.data(), alone.m, nullptr); });
    const double pair = leastSecondsPerCall([&] {
        kernel.multiplyPair(paired.r1.data(), paired.r1.data(), paired.b.data(), paired.m, nullptr, paired.r2.data(),
                            paired.r2.data(), paired.b.data(), paired.m, nullptr);
    });
    const double aloneBound = multiplyAdds(alone.m) / 2.0, pairedBound = multiplyAdds(paired.m) / 2.0;
    char line[400];
    std::snprintf(line, sizeof line,
                  "\n  %d bits, %s: alone %.0f cycles (%d limbs in %d registers, bound %.0f: %.2f x); "
                  "each of a pair %.0f cycles (%d limbs in %d registers, bound %.0f: %.2f x)",
                  bits, multiple ? "all-ones multiple (as powMod runs)" : "modulus as given", single * hertz,
                  alone.shape.limbs, alone.shape.storedWords / 8, aloneBound, single * hertz / aloneBound,
                  pair * hertz / 2, paired.shape.limbs, paired.shape.storedWords / 8, pairedBound,
                  pair * hertz / 2 / pairedBound);
    return line;
}

std::string ifmaCycles() {
    const MontgomeryKernel& kernel = ifmaMontgomeryKernel();
    if (!kernel.runsOnThisCpu()) return "IFMA product: this CPU has no AVX-512 IFMA";
    const double hertz = coreHertz();
    std::string text = "IFMA product, core cycles at " + std::to_string(hertz / 1e9).substr(0, 4) + " GHz:";
    for (int bits : {1024, 2048})
        for (bool multiple : {false, true}) text += cyclesLine(kernel, bits, multiple, hertz);
    return text;
}

}  // namespace

TESSARIN_TABLE_NOTE(ifmaCycles);
