#include "rsa/number_theory.h"

#include <algorithm>

#include "rsa/division.h"
#include "rsa/montgomery/montgomery_limbs.h"
#include "rsa/pow_mod.h"
#include "rsa/word_numbers.h"

namespace wn = word_numbers;

namespace {

// 64-bit words enough for the larger magnitude of a and b.
int wordsFor(const BigNum& a, const BigNum& b) { return std::max(1, (std::max(a.bitLength(), b.bitLength()) + 63) / 64); }

// Binary gcd of the odd x and y (n words each): the smaller is taken from the
// larger and the difference, even, is stripped of its factors 2. Leaves the
// gcd in x.
void oddGcd(uint64_t* x, uint64_t* y, int n) {
    while (!wn::equal(x, y, n)) {
        uint64_t* larger = wn::atLeast(x, y, n) ? x : y;
        const uint64_t* smaller = larger == x ? y : x;
        wn::subtract(larger, smaller, n);
        wn::shiftDown(larger, n, wn::trailingZeros(larger, n));
        while (n > 1 && x[n - 1] == 0 && y[n - 1] == 0) --n;
    }
}

// Halves u while it is even and keeps the cofactors (A, B) with
// A * x + B * y = u: A and B are halved too, after adding y to A and
// subtracting x from B when either of them is odd (that makes both even).
void halveWithCofactors(uint64_t* u, uint64_t* A, uint64_t* B, const uint64_t* x, const uint64_t* y, int n) {
    while (wn::isEven(u)) {
        wn::shiftDown(u, n, 1);
        if (!wn::isEven(A) || !wn::isEven(B)) {
            wn::add(A, y, n);
            wn::subtract(B, x, n);
        }
        wn::halveSigned(A, n);
        wn::halveSigned(B, n);
    }
}

// The signed value r of n words as a BigNum (sign -1 when negative).
BigNum signedBigNum(uint64_t* r, int n) {
    const bool negative = wn::isNegative(r, n);
    if (negative) wn::negate(r, n);
    BigNum result = bigNumFromLimbs(r, n, 64);
    if (negative) result.reSign = -1;
    return result;
}

}  // namespace

// Works on 64-bit words in one buffer, so the thousands of steps of a large
// gcd allocate nothing.
BigNum gcd(const BigNum& a, const BigNum& b) {
    // The loop below never ends on a zero operand: gcd(0, b) = |b|.
    if (isZero(a)) return magnitudeOf(b);
    if (isZero(b)) return magnitudeOf(a);

    const int n = wordsFor(a, b);
    LimbBuffer buffer(2 * n);
    uint64_t* x = buffer.words();
    uint64_t* y = x + n;
    limbsOf(x, a, n, 64);
    limbsOf(y, b, n, 64);
    // gcd(2^i x', 2^j y') = 2^min(i, j) gcd(x', y') for odd x', y'.
    const int xTwos = wn::trailingZeros(x, n), yTwos = wn::trailingZeros(y, n);
    wn::shiftDown(x, n, xTwos);
    wn::shiftDown(y, n, yTwos);
    oddGcd(x, y, n);
    wn::shiftUp(x, n, std::min(xTwos, yTwos));
    return bigNumFromLimbs(x, n, 64);
}

BigNum lcm(const BigNum& a, const BigNum& b) { return (a * b) / gcd(a, b); }

// The binary extended Euclidean algorithm step for step, on two's complement
// words in one buffer. The cofactors stay within a small multiple of the
// larger operand, so one word above it is ample room for them and their sign.
BigNum invMod(const BigNum& xIn, const BigNum& yIn) {
    // A zero operand would keep the halving loops below from ending, and so
    // would a negative one: the algorithm works on magnitudes.
    if (isZero(xIn) || isZero(yIn)) return BigNum(0);
    if (gcd(xIn, yIn) != BigNum(1)) return BigNum(0);

    const int n = wordsFor(xIn, yIn) + 1;
    LimbBuffer buffer(8 * n);
    uint64_t* x = buffer.words();
    uint64_t *y = x + n, *u = y + n, *v = u + n, *A = v + n, *B = A + n, *C = B + n, *D = C + n;
    std::fill(x, x + 8 * n, uint64_t{0});
    limbsOf(x, xIn, n, 64);
    limbsOf(y, yIn, n, 64);
    std::copy(x, x + n, u);
    std::copy(y, y + n, v);
    A[0] = 1;
    D[0] = 1;

    // Invariants: A * x + B * y = u and C * x + D * y = v.
    for (;;) {
        halveWithCofactors(u, A, B, x, y, n);
        halveWithCofactors(v, C, D, x, y, n);
        if (wn::atLeast(u, v, n)) {
            wn::subtract(u, v, n);
            wn::subtract(A, C, n);
            wn::subtract(B, D, n);
        } else {
            wn::subtract(v, u, n);
            wn::subtract(C, A, n);
            wn::subtract(D, B, n);
        }
        if (wn::isZero(u, n)) break;
    }
    // v is now gcd(x, y) = 1, so C * x = 1 (mod y).
    if (wn::isNegative(C, n)) wn::add(C, y, n);
    return signedBigNum(C, n);
}

BigNum reduceSecret(const BigNum& x, const BigNum& m, int publicBits) {
    const int n = wordsFor(m, m);
    LimbBuffer buffer(2 * n);
    uint64_t* r = buffer.words();
    uint64_t* modulus = r + n;
    std::fill(r, r + n, uint64_t{0});
    limbsOf(modulus, m, n, 64);
    for (int i = publicBits - 1; i >= 0; --i) shiftInBit(r, bitAt(x, i), modulus, n, 64);
    return bigNumFromLimbs(r, n, 64);
}

BigNum inverseModPrime(const BigNum& x, const BigNum& p) {
    const BigNum prime = magnitudeOf(p);
    BigNum exponent = prime - BigNum(2);
    exponent.normalize();
    return PowerMod(prime).secret(x, SecretExponent(exponent, prime.bitLength()));
}
