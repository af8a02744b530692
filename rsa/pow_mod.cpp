#include "rsa/pow_mod.h"

#include "fft/fft_product.h"
#include "rsa/division.h"

// Square-and-multiply from the low end: r collects b^(bits seen so far), b
// holds x^(2^i) mod m at bit i. A set bit multiplies r by b; every bit below
// the top one then squares b. Each product is reduced right after it is
// formed, so the exponent's L bits with w ones cost L - 1 squarings and w
// multiplications. A negative exponent counts by its magnitude.
BigNum powModReference(const BigNum& x, const BigNum& y, const BigNum& m) {
    BigNum r(1);
    if (isZero(y)) return r;
    BigNum b(x);
    BigNum e(y);
    b.normalize();
    e.normalize();
    int bits = e.bitLength();
    for (int i = 0; i < bits; ++i) {
        if (bitAt(e, i)) r = fftProduct(r, b) % m;
        if (i + 1 < bits) b = fftProduct(b, b) % m;
    }
    r.normalize();
    return r;
}

// Montgomery multiplication gives the reference's digits (the tests hold it to
// them): both work on the magnitudes of x, y and m. Even moduli (0 among them,
// which must raise at the first reduction) keep the literal path.
PowerMod::PowerMod(const BigNum& modulus) : modulus_(modulus) {
    if (MontgomeryParams::suits(modulus_)) montgomery_.emplace(modulus_);
}

// A zero exponent gives 1 on both paths, without any reduction.
BigNum PowerMod::operator()(const BigNum& base, const BigNum& exponent, Workspace& workspace) const {
    if (montgomery_) return montgomery_->powMod(base, exponent, workspace);
    return powModReference(base, exponent, modulus_);
}

BigNum PowerMod::operator()(const BigNum& base, const BigNum& exponent) const {
    Workspace workspace;
    return (*this)(base, exponent, workspace);
}

BigNum PowerMod::secret(const BigNum& base, const SecretExponent& exponent) const {
    if (!montgomery_) return powModReference(base, exponent.value(), modulus_);
    Workspace workspace;
    return montgomery_->powModSecret(base, exponent, workspace);
}

BigNum powMod(const BigNum& x, const BigNum& y, const BigNum& m) {
    // Setting up Montgomery parameters costs several products: not worth it
    // for a zero exponent, which is 1 anyway.
    if (y.bitLength() == 0) return BigNum(1);
    return PowerMod(m)(x, y);
}
