#pragma once
// The form of a finished BigNum, as predicates that GoogleTest suites and the
// fuzz targets share (tests/support/digit_views.h wraps them for GoogleTest).

#include "bignum/bignum.h"

// Every allocated digit a whole number in 0..65535, both signs +1 or -1.
inline bool hasFinishedDigits(const BigNum& x) {
    if ((x.reSign != 1 && x.reSign != -1) || (x.imSign != 1 && x.imSign != -1)) return false;
    for (int i = 0; i < x.reLen; ++i)
        if (!(x.re[i] >= 0 && x.re[i] <= 65535 && x.re[i] == static_cast<double>(static_cast<long>(x.re[i]))))
            return false;
    for (int i = 0; i < x.imLen; ++i)
        if (!(x.im[i] >= 0 && x.im[i] <= 65535 && x.im[i] == static_cast<double>(static_cast<long>(x.im[i]))))
            return false;
    return true;
}

// The result of normalize on a non-negative value: finished digits, plain
// (isComplex 0, the standard zero imaginary part), sign +1, and the fewest
// whole groups of 4 real digits that hold the top digit.
inline bool isNormalizedPlain(const BigNum& x) {
    return hasFinishedDigits(x) && x.isComplex == 0 && x.reSign == 1 && x.imLen == 4 && x.imSign == 1 &&
           x.imTop() == -1 && x.reLen == roundUp4(x.reTop() + 1);
}
