#include "rsa/number_theory.h"

#include "rsa/division.h"

namespace {

// |x| as a plain, normalized number.
BigNum magnitudeOf(const BigNum& x) {
    BigNum m = x;
    m.normalize();
    m.reSign = 1;
    return m;
}

// Halves u while it is even and keeps the cofactors (A, B) with
// A * x + B * y = u: A and B are halved too, after adding y to A and
// subtracting x from B when either of them is odd (that makes both even).
void halveWithCofactors(BigNum& u, BigNum& A, BigNum& B, const BigNum& x, const BigNum& y) {
    while (isEven(u)) {
        u = u >> 1;
        if (isEven(A) && isEven(B)) {
            A = A >> 1;
            B = B >> 1;
        } else {
            A = (A + y) >> 1;
            B = (B - x) >> 1;
        }
    }
}

}  // namespace

BigNum gcd(const BigNum& a, const BigNum& b) {
    // The loop below never ends on a zero operand: gcd(0, b) = |b|.
    if (isZero(a)) return magnitudeOf(b);
    if (isZero(b)) return magnitudeOf(a);

    // On magnitudes: a negative operand would make the differences below
    // grow instead of shrink.
    BigNum x = magnitudeOf(a >= b ? a : b);
    BigNum y = magnitudeOf(a >= b ? b : a);
    BigNum g(1);
    while (isEven(x) && isEven(y)) {
        x >>= 1;
        y >>= 1;
        g <<= 1;
    }
    // Both odd after their halvings; half their distance replaces the larger.
    while (!isZero(x)) {
        while (isEven(x)) x >>= 1;
        while (isEven(y)) y >>= 1;
        BigNum t = (x - y) >> 1;
        t.reSign = 1;
        if (x >= y) {
            x = t;
        } else {
            y = t;
        }
    }
    return g * y;
}

BigNum lcm(const BigNum& a, const BigNum& b) { return (a * b) / gcd(a, b); }

BigNum invMod(const BigNum& xIn, const BigNum& yIn) {
    // A zero operand would keep the halving loops below from ending, and so
    // would a negative one: the algorithm works on magnitudes.
    if (isZero(xIn) || isZero(yIn)) return BigNum(0);
    const BigNum x = magnitudeOf(xIn), y = magnitudeOf(yIn);
    if (gcd(x, y) != BigNum(1)) return BigNum(0);

    // Invariants: A * x + B * y = u and C * x + D * y = v.
    BigNum u = x, v = y;
    BigNum A(1), B(0), C(0), D(1);
    for (;;) {
        halveWithCofactors(u, A, B, x, y);
        halveWithCofactors(v, C, D, x, y);
        if (u >= v) {
            u = u - v;
            A = A - C;
            B = B - D;
        } else {
            v = v - u;
            C = C - A;
            D = D - B;
        }
        if (isZero(u)) break;
    }
    // v is now gcd(x, y) = 1, so C * x = 1 (mod y).
    BigNum r = C;
    if (r.reSign < 0) r = r + y;
    return r;
}
