// The direct complex product (ar + ai i)(br + bi i) = (ar br - ai bi) + (ar bi + ai br) i,
// each partial product of two magnitudes by the schoolbook method.

#include <algorithm>

#include "bignum/bignum.h"
#include "bignum/digit_loops.h"
#include "bignum/part_storage.h"

namespace {
struct ProductLengths {
    int re;
    int im;
};

// Room for every partial product of either part, plus one digit.
ProductLengths productLengths(const BigNum& a, const BigNum& b) {
    return {std::max(a.reLen + b.reLen, a.imLen + b.imLen) + 1, std::max(a.reLen + b.imLen, b.reLen + a.imLen) + 1};
}

// Two plain operands: one partial product and the sign, with the real part
// left at its full allocated length (not trimmed) and the standard zero
// imaginary part.
BigNum realProduct(const BigNum& a, const BigNum& b) {
    // The imaginary part is replaced below, so it starts at the smallest size.
    BigNum r(productLengths(a, b).re, 0, 0, 0);
    multiplyMagnitudes(a.re, a.reLen, b.re, b.reLen, r.re);
    r.reSign = a.reSign * b.reSign;
    resetImaginary(r, error_origin::DefaultConstructor);
    r.isComplex = 0;
    return r;
}

// x = -x - y (x's signs flipped first, then the difference).
void negateThenSubtract(BigNum& x, const BigNum& y) {
    -x;
    x = x - y;
}

// Real part ar br - ai bi, with the signs u = sa sc and v = sb sd of the two
// partial products, both stored as magnitudes in p1 and p2.
void combineRealParts(BigNum& p1, const BigNum& p2, int u, int v) {
    if (u == 1 && v == 1) {
        p1 -= p2;
    } else if (u == 1) {
        p1 += p2;
    } else if (v == 1) {
        negateThenSubtract(p1, p2);
    } else {
        p1 = p2 - p1;
    }
}

// Imaginary part ar bi + ai br, with the signs x = sa sd and y = sb sc.
void combineImaginaryParts(BigNum& p1, const BigNum& p2, int x, int y) {
    if (x == 1 && y == 1) {
        p1 += p2;
    } else if (y == 1) {
        p1 = p2 - p1;
    } else if (x == 1) {
        p1 -= p2;
    } else {
        negateThenSubtract(p1, p2);
    }
}

void setPlusSigns(BigNum& x) { x.reSign = x.imSign = 1; }

// At least one complex operand. The partial products are formed as magnitudes
// in the scratch values p1 and p2 and combined with the additive operators, so
// the sign of a zero outcome follows their tie rule.
BigNum complexProduct(const BigNum& a, const BigNum& b) {
    ProductLengths len = productLengths(a, b);
    BigNum p1(len.re, 0, len.im, 0);
    BigNum p2(len.re, 0, len.im, 0);
    BigNum r(len.re, 0, len.im, 0);
    bool bothComplex = a.isComplex && b.isComplex;

    if (b.reLen >= 1) multiplyMagnitudes(a.re, a.reLen, b.re, b.reLen, p1.re);
    if (bothComplex && b.imLen >= 1) multiplyMagnitudes(a.im, a.imLen, b.im, b.imLen, p2.re);
    setPlusSigns(p1);
    setPlusSigns(p2);
    int u = a.reSign * b.reSign;
    int v = a.imSign * b.imSign;
    if (bothComplex) {
        combineRealParts(p1, p2, u, v);
    } else if (u == -1) {
        -p1;
    }

    // Move the real part into r and clear both scratch values: r is still zero.
    p2 = r;
    r = p1;
    p1 = p2;

    if (b.isComplex && b.imLen >= 1) multiplyMagnitudes(a.re, a.reLen, b.im, b.imLen, p1.im);
    if (a.isComplex && b.reLen >= 1) multiplyMagnitudes(a.im, a.imLen, b.re, b.reLen, p2.im);
    setPlusSigns(p1);
    setPlusSigns(p2);
    int x = a.reSign * b.imSign;
    int y = a.imSign * b.reSign;
    if (bothComplex) {
        combineImaginaryParts(p1, p2, x, y);
    } else if (b.isComplex) {
        if (x == -1) -p1;
    } else {
        p1 = p2;
        if (y == -1) -p1;
    }
    // Adds the imaginary product into r's zero imaginary part and trims r.
    r += p1;
    return r;
}
}  // namespace

BigNum operator*(const BigNum& a, const BigNum& b) {
    if (a.isComplex || b.isComplex) return complexProduct(a, b);
    return realProduct(a, b);
}
