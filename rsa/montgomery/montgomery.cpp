// Setting up a Montgomery context: the modulus in the kernel's layout, its
// inverse, and R^2 mod m, which carries numbers into Montgomery form.

#include "rsa/montgomery/montgomery.h"

#include <cstring>

bool MontgomeryContext::suits(const BigNum& modulus) {
    return modulus.reLen > 0 && (static_cast<int>(modulus.re[0]) & 1) == 1;
}

MontgomeryContext::MontgomeryContext(const BigNum& modulus)
    : MontgomeryContext(modulus, fastestMontgomeryKernel(modulus.bitLength())) {}

// storage_ holds the slots, then the kernel's scratch, then two plain numbers
// of n limbs: the modulus and one to work in.
MontgomeryContext::MontgomeryContext(const BigNum& modulus, const MontgomeryKernel& kernel)
    : kernel_(kernel),
      limbBits_(kernel.limbBits()),
      modulusBits_(modulus.bitLength()),
      shape_(kernel.shape(modulusBits_)),
      storage_(SlotCount * shape_.storedWords + shape_.scratchWords + 2 * shape_.limbs),
      modulus_{slot(ModulusSlot), 0, shape_} {
    uint64_t* m = plainModulus();
    limbsOf(m, modulus, shape_.limbs, limbBits_);
    modulus_.inverse = negativeInverse(m[0], limbBits_);
    kernel_.store(slot(ModulusSlot), m, shape_);

    uint64_t* one = plainWork();
    std::memset(one, 0, sizeof(uint64_t) * shape_.limbs);
    one[0] = 1;
    kernel_.store(slot(UnitSlot), one, shape_);

    setUpPowersOfR();
}

uint64_t* MontgomeryContext::scratch() const { return slot(SlotCount); }

uint64_t* MontgomeryContext::plainModulus() const { return scratch() + shape_.scratchWords; }

uint64_t* MontgomeryContext::plainWork() const { return plainModulus() + shape_.limbs; }

void MontgomeryContext::multiply(uint64_t* r, const uint64_t* a, const uint64_t* b) const {
    kernel_.multiply(r, a, b, modulus_, scratch());
}

// A kernel result is below 2m at most: one subtraction makes it canonical.
void MontgomeryContext::reduceOnce(uint64_t* plain) const {
    if (atLeast(plain, plainModulus(), shape_.limbs))
        subtractLimbs(plain, plainModulus(), shape_.limbs, limbBits_);
}

// X_t = 2^t * R mod m is the Montgomery form of 2^t, and R^2 mod m = X_E for
// E = limbBits * n. Starting from X_1 (2R mod m, by doubling), the bits of E
// from the top are taken in: a Montgomery squaring doubles t, a modular
// doubling adds one. That is about log2(E) products and as many doublings,
// instead of E doublings.
void MontgomeryContext::setUpPowersOfR() const {
    const int n = shape_.limbs;
    const int exponentOfR = limbBits_ * n;
    uint64_t* m = plainModulus();
    uint64_t* x = plainWork();
    // 2^(L-1) is below an L-bit modulus (for m = 1 everything is 0); doubling it
    // E - L + 2 times gives 2R mod m.
    std::memset(x, 0, sizeof(uint64_t) * n);
    if (modulusBits_ > 1) x[(modulusBits_ - 1) / limbBits_] = uint64_t{1} << ((modulusBits_ - 1) % limbBits_);
    for (int i = modulusBits_ - 1; i < exponentOfR + 1; ++i) shiftInBit(x, 0, m, n, limbBits_);

    uint64_t* square = slot(RSquaredSlot);
    int top = 31 - __builtin_clz(static_cast<unsigned>(exponentOfR));
    for (int bit = top - 1; bit >= 0; --bit) {
        kernel_.store(square, x, shape_);
        multiply(square, square, square);
        kernel_.load(x, square, shape_);
        reduceOnce(x);
        if ((exponentOfR >> bit) & 1) shiftInBit(x, 0, m, n, limbBits_);
    }
    kernel_.store(square, x, shape_);
}
