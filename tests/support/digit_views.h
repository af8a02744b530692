#pragma once
// Small views of BigNum digits, and the record checks every suite shares.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "bignum/bignum.h"
#include "tests/support/number_form.h"

inline std::vector<double> realDigits(const BigNum& x) { return std::vector<double>(x.re, x.re + x.reLen); }
inline std::vector<double> imagDigits(const BigNum& x) { return std::vector<double>(x.im, x.im + x.imLen); }

// A plain number whose real part is exactly these digits (reLen = their count).
inline BigNum plainDigits(std::initializer_list<uint16_t> digits, int sign = 1) {
    std::vector<uint16_t> words(digits);
    BigNum x(words.data(), static_cast<int>(words.size()));
    x.reSign = sign;
    return x;
}

// A complex work number of the given allocated lengths (rounded by roundUp4)
// whose low digits are the given ones, the rest zero.
inline BigNum complexDigits(int reLength, std::initializer_list<double> re, int imLength,
                            std::initializer_list<double> im) {
    BigNum x(reLength, 0, imLength, 0);
    int i = 0;
    for (double d : re) x.re[i++] = d;
    i = 0;
    for (double d : im) x.im[i++] = d;
    return x;
}

// Every field equal, digit for digit over the allocated lengths.
inline ::testing::AssertionResult sameRecord(const BigNum& a, const BigNum& b) {
    if (a.reLen != b.reLen || a.imLen != b.imLen)
        return ::testing::AssertionFailure() << "lengths " << a.reLen << "/" << a.imLen << " vs " << b.reLen << "/"
                                             << b.imLen;
    if (a.reSign != b.reSign || a.imSign != b.imSign || a.isComplex != b.isComplex)
        return ::testing::AssertionFailure() << "signs or flag " << a.reSign << " " << a.imSign << " " << a.isComplex
                                             << " vs " << b.reSign << " " << b.imSign << " " << b.isComplex;
    if (realDigits(a) != realDigits(b) || imagDigits(a) != imagDigits(b))
        return ::testing::AssertionFailure() << "digits differ";
    return ::testing::AssertionSuccess();
}

// Zeros of the given count, for expected digit vectors.
inline std::vector<double> padded(std::initializer_list<double> low, int length) {
    std::vector<double> v(low);
    v.resize(static_cast<size_t>(length), 0.0);
    return v;
}

// normalize's form (isNormalizedPlain), with the fields shown when it fails.
inline ::testing::AssertionResult normalizedPlain(const BigNum& x) {
    if (isNormalizedPlain(x)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not normalized: reLen " << x.reLen << " reTop " << x.reTop() << " imLen "
                                         << x.imLen << " imTop " << x.imTop() << " signs " << x.reSign << "/"
                                         << x.imSign << " isComplex " << x.isComplex;
}
