// Setting up Montgomery parameters: the moduli in the kernel's layout, their
// inverses, and R^2 modulo the working modulus, which carries numbers into
// Montgomery form.

#include "rsa/montgomery/montgomery_params.h"

#include <cstring>

#include "rsa/division.h"

void MontgomeryWorkspace::fit(const MontgomeryShape& shape) {
    const int words = SlotCount * shape.storedWords + shape.scratchWords + 2 * shape.limbs;
    if (words > words_) {
        buffer_ = std::make_unique<LimbBuffer>(words);
        words_ = words;
    }
    storedWords_ = shape.storedWords;
    scratchWords_ = shape.scratchWords;
}

bool MontgomeryParams::suits(const BigNum& modulus) { return bitAt(modulus, 0); }

MontgomeryParams::MontgomeryParams(const BigNum& modulus, MontgomeryUse use)
    : MontgomeryParams(modulus, montgomeryKernelFor(modulus.bitLength()), use) {}

// The working modulus is one limb longer when it is a multiple of m; the
// kernel must then still serve its size.
int MontgomeryParams::workingBits(const MontgomeryKernel& kernel, int modulusBits) {
    const int multipleBits = modulusBits + kernel.limbBits();
    return kernel.prefersAllOnesLowLimb() && multipleBits <= kernel.maxModulusBits() ? multipleBits : modulusBits;
}

// storage_ holds the stored residues, then both moduli as plain limbs.
MontgomeryParams::MontgomeryParams(const BigNum& modulus, const MontgomeryKernel& kernel, MontgomeryUse use)
    : kernel_(kernel),
      limbBits_(kernel.limbBits()),
      shape_(use == MontgomeryUse::Paired ? kernel.pairedShape(workingBits(kernel, modulus.bitLength()))
                                          : kernel.shape(workingBits(kernel, modulus.bitLength()))),
      storage_(SlotCount * shape_.storedWords + 2 * shape_.limbs),
      working_{slot(WorkingSlot), 0, shape_},
      exact_{slot(ExactSlot), 0, shape_} {
    setUp(modulus);
}

void MontgomeryParams::setUp(const BigNum& modulus) {
    const int n = shape_.limbs;
    uint64_t* words = storage_.words();
    uint64_t* working = words + SlotCount * shape_.storedWords;
    uint64_t* exact = working + n;
    limbsOf(exact, modulus, n, limbBits_);
    exact_.inverse = negativeInverse(exact[0], limbBits_);
    const bool multiple = workingBits(kernel_, modulus.bitLength()) != modulus.bitLength();
    multiplyByLimb(working, exact, multiple ? exact_.inverse : 1, n, limbBits_);
    working_.inverse = negativeInverse(working[0], limbBits_);
    kernel_.store(words + ExactSlot * shape_.storedWords, exact, shape_);
    kernel_.store(words + WorkingSlot * shape_.storedWords, working, shape_);

    MontgomeryWorkspace w;
    w.fit(shape_);
    uint64_t* one = w.plain();
    std::memset(one, 0, sizeof(uint64_t) * n);
    one[0] = 1;
    kernel_.store(words + UnitSlot * shape_.storedWords, one, shape_);

    uint64_t* rSquared = words + RSquaredSlot * shape_.storedWords;
    setUpPowersOfR(rSquared, w);
    // R^3 = R^2 * R^2 / R, reduced below the working modulus so that any
    // stored value may be its factor.
    uint64_t* cube = words + RCubedSlot * shape_.storedWords;
    square(cube, rSquared, w);
    kernel_.load(one, cube, shape_);
    reduceOnce(one, working);
    kernel_.store(cube, one, shape_);
}

void MontgomeryParams::multiply(uint64_t* r, const uint64_t* a, const uint64_t* b,
                                MontgomeryWorkspace& w) const {
    kernel_.multiply(r, a, b, working_, w.scratch());
}

void MontgomeryParams::square(uint64_t* r, const uint64_t* a, MontgomeryWorkspace& w) const {
    kernel_.square(r, a, working_, w.scratch());
}

void MontgomeryParams::multiplyPair(const MontgomeryParams& p1, uint64_t* r1, const uint64_t* a1,
                                    const uint64_t* b1, MontgomeryWorkspace& w1, const MontgomeryParams& p2,
                                    uint64_t* r2, const uint64_t* a2, const uint64_t* b2, MontgomeryWorkspace& w2) {
    p1.kernel_.multiplyPair(r1, a1, b1, p1.working_, w1.scratch(), r2, a2, b2, p2.working_, w2.scratch());
}

void MontgomeryParams::buildFullTablePair(const MontgomeryParams& p1, MontgomeryWorkspace& w1,
                                          const MontgomeryParams& p2, MontgomeryWorkspace& w2, int entries) {
    multiplyPair(p1, w1.power(0), p1.slot(UnitSlot), p1.slot(RSquaredSlot), w1, p2, w2.power(0), p2.slot(UnitSlot),
                 p2.slot(RSquaredSlot), w2);
    for (int v = 2; v < entries; ++v)
        multiplyPair(p1, w1.power(v), w1.power(v - 1), w1.power(1), w1, p2, w2.power(v), w2.power(v - 1),
                     w2.power(1), w2);
}

// A kernel result is below 2m at most: one subtraction makes it canonical.
void MontgomeryParams::reduceOnce(uint64_t* plain, const uint64_t* modulus) const {
    subtractIfAtLeastSecret(plain, false, modulus, shape_.limbs, limbBits_);
}

// X_t = 2^t * R mod m is the Montgomery form of 2^t, and R^2 mod m = X_E for
// E = limbBits * n. Starting from X_1 (2R mod m, one long division), the bits
// of E from the top are taken in: a Montgomery squaring doubles t, a modular
// doubling adds one. That is about log2(E) products and as many doublings.
void MontgomeryParams::setUpPowersOfR(uint64_t* rSquared, MontgomeryWorkspace& w) const {
    const int n = shape_.limbs;
    const int exponentOfR = limbBits_ * n;
    const uint64_t* m = plainWorking();
    uint64_t* x = w.plain();
    limbsOf(x, (BigNum(1) << (exponentOfR + 1)) % bigNumFromLimbs(m, n, limbBits_), n, limbBits_);

    int top = 31 - __builtin_clz(static_cast<unsigned>(exponentOfR));
    for (int bit = top - 1; bit >= 0; --bit) {
        kernel_.store(rSquared, x, shape_);
        square(rSquared, rSquared, w);
        kernel_.load(x, rSquared, shape_);
        reduceOnce(x, m);
        if ((exponentOfR >> bit) & 1) shiftInBit(x, 0, m, n, limbBits_);
    }
    kernel_.store(rSquared, x, shape_);
}
