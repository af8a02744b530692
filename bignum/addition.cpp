// Signed sums and differences, part by part, in sign-magnitude form.

#include <algorithm>

#include "bignum/bignum.h"
#include "bignum/digit_loops.h"
#include "bignum/part_storage.h"

namespace {
// w = x + y for one part, where ySign is already negated for a difference.
// Returns the sign of w. On equal magnitudes with opposite signs the first
// operand's sign wins, so a zero result may carry sign -1.
int combinePart(const double* x, int xLen, int xSign, const double* y, int yLen, int ySign, double* w) {
    if (xSign == ySign) {
        addMagnitudes(x, xLen, y, yLen, w);
        return xSign;
    }
    if (compareMagnitudes(x, xLen, y, yLen) >= 0) {
        subtractMagnitudes(x, xLen, y, yLen, w);
        return xSign;
    }
    subtractMagnitudes(y, yLen, x, xLen, w);
    return ySign;
}

// a + bSign * b. The working value has room for a carry out of the longer part.
BigNum signedSum(const BigNum& a, const BigNum& b, int bSign) {
    BigNum w(std::max(a.reLen, b.reLen) + 1, 0, std::max(a.imLen, b.imLen) + 1, 0);
    w.reSign = combinePart(a.re, a.reLen, a.reSign, b.re, b.reLen, bSign * b.reSign, w.re);
    if (a.isComplex && b.isComplex) {
        w.imSign = combinePart(a.im, a.imLen, a.imSign, b.im, b.imLen, bSign * b.imSign, w.im);
    } else if (a.isComplex) {
        std::copy_n(a.im, a.imLen, w.im);
        w.imSign = a.imSign;
    } else if (b.isComplex) {
        std::copy_n(b.im, b.imLen, w.im);
        w.imSign = bSign * b.imSign;
    } else {
        resetImaginary(w, error_origin::DefaultConstructor);
    }
    w.trim();
    // trim marks the number complex; a sum of two plain numbers stays plain.
    w.isComplex = (a.isComplex || b.isComplex) ? 1 : 0;
    return w;
}
}  // namespace

BigNum operator+(const BigNum& a, const BigNum& b) { return signedSum(a, b, 1); }

BigNum operator-(const BigNum& a, const BigNum& b) { return signedSum(a, b, -1); }

BigNum& BigNum::operator+=(const BigNum& y) {
    BigNum sum = *this + y;
    *this = sum;
    return *this;
}

BigNum& BigNum::operator-=(const BigNum& y) {
    BigNum difference = *this - y;
    *this = difference;
    return *this;
}

BigNum BigNum::operator++(int) {
    BigNum old(*this);
    BigNum one(1);
    *this = *this + one;
    return old;
}

BigNum BigNum::operator--(int) {
    BigNum old(*this);
    BigNum one(1);
    *this = *this - one;
    return old;
}
