// Setting up Montgomery parameters: the modulus in the kernel's layout, its
// inverse, and R^2 mod m, which carries numbers into Montgomery form.

#include "rsa/montgomery/montgomery_params.h"

#include <cstring>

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

// storage_ holds the stored residues, then m as plain limbs.
MontgomeryParams::MontgomeryParams(const BigNum& modulus, const MontgomeryKernel& kernel, MontgomeryUse use)
    : kernel_(kernel),
      limbBits_(kernel.limbBits()),
      modulusBits_(modulus.bitLength()),
      shape_(use == MontgomeryUse::Paired ? kernel.pairedShape(modulusBits_) : kernel.shape(modulusBits_)),
      storage_(SlotCount * shape_.storedWords + shape_.limbs),
      modulus_{slot(ModulusSlot), 0, shape_} {
    setUp(modulus);
}

void MontgomeryParams::setUp(const BigNum& modulus) {
    uint64_t* words = storage_.words();
    uint64_t* stored = words + ModulusSlot * shape_.storedWords;
    uint64_t* plain = words + SlotCount * shape_.storedWords;
    limbsOf(plain, modulus, shape_.limbs, limbBits_);
    modulus_.inverse = negativeInverse(plain[0], limbBits_);
    kernel_.store(stored, plain, shape_);

    MontgomeryWorkspace w;
    w.fit(shape_);
    uint64_t* one = w.plain();
    std::memset(one, 0, sizeof(uint64_t) * shape_.limbs);
    one[0] = 1;
    kernel_.store(words + UnitSlot * shape_.storedWords, one, shape_);

    uint64_t* square = words + RSquaredSlot * shape_.storedWords;
    setUpPowersOfR(square, w);
    // R^3 = R^2 * R^2 / R, reduced below m so that any stored value may be its factor.
    uint64_t* cube = words + RCubedSlot * shape_.storedWords;
    multiply(cube, square, square, w);
    kernel_.load(one, cube, shape_);
    reduceOnce(one);
    kernel_.store(cube, one, shape_);
}

void MontgomeryParams::multiply(uint64_t* r, const uint64_t* a, const uint64_t* b,
                                MontgomeryWorkspace& w) const {
    kernel_.multiply(r, a, b, modulus_, w.scratch());
}

// A kernel result is below 2m at most: one subtraction makes it canonical.
void MontgomeryParams::reduceOnce(uint64_t* plain) const {
    if (atLeast(plain, plainModulus(), shape_.limbs))
        subtractLimbs(plain, plainModulus(), shape_.limbs, limbBits_);
}

// X_t = 2^t * R mod m is the Montgomery form of 2^t, and R^2 mod m = X_E for
// E = limbBits * n. Starting from X_1 (2R mod m, by doubling), the bits of E
// from the top are taken in: a Montgomery squaring doubles t, a modular
// doubling adds one. That is about log2(E) products and as many doublings,
// instead of E doublings.
void MontgomeryParams::setUpPowersOfR(uint64_t* square, MontgomeryWorkspace& w) const {
    const int n = shape_.limbs;
    const int exponentOfR = limbBits_ * n;
    const uint64_t* m = plainModulus();
    uint64_t* x = w.plain();
    // 2^(L-1) is below an L-bit modulus (for m = 1 everything is 0); doubling it
    // E - L + 2 times gives 2R mod m.
    std::memset(x, 0, sizeof(uint64_t) * n);
    if (modulusBits_ > 1) x[(modulusBits_ - 1) / limbBits_] = uint64_t{1} << ((modulusBits_ - 1) % limbBits_);
    for (int i = modulusBits_ - 1; i < exponentOfR + 1; ++i) shiftInBit(x, 0, m, n, limbBits_);

    int top = 31 - __builtin_clz(static_cast<unsigned>(exponentOfR));
    for (int bit = top - 1; bit >= 0; --bit) {
        kernel_.store(square, x, shape_);
        multiply(square, square, square, w);
        kernel_.load(x, square, shape_);
        reduceOnce(x);
        if ((exponentOfR >> bit) & 1) shiftInBit(x, 0, m, n, limbBits_);
    }
    kernel_.store(square, x, shape_);
}
