#pragma once
// Conversions between BigNum real parts and GMP integers, and seeded random
// operands, for the tests that use GMP as the oracle.

#include <gmpxx.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bignum/bignum.h"

// The signed real part of x.
inline mpz_class toMpz(const BigNum& x) {
    mpz_class v = 0;
    for (int i = x.reLen - 1; i >= 0; --i) v = v * 65536 + static_cast<unsigned long>(x.re[i]);
    return x.reSign < 0 ? mpz_class(-v) : v;
}

// A plain BigNum holding |v| (sign from v), built from 16-bit words and normalized.
inline BigNum fromMpz(const mpz_class& v) {
    mpz_class m = abs(v);
    std::vector<uint16_t> words;
    while (m != 0) {
        words.push_back(static_cast<uint16_t>(mpz_class(m & 0xFFFF).get_ui()));
        m >>= 16;
    }
    if (words.empty()) words.push_back(0);
    BigNum x(words.data(), static_cast<int>(words.size()));
    x.normalize();
    if (v < 0) x.reSign = -1;
    return x;
}

// Upper-case hexadecimal of |v| without leading zeros ("" for zero).
inline std::string hexOf(const mpz_class& v) {
    if (v == 0) return "";
    std::string s = mpz_class(abs(v)).get_str(16);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Uniform random magnitude of exactly `digits` base-65536 digits (top digit
// non-zero) from a seeded generator, so failures reproduce from the seed.
inline mpz_class randomMagnitude(std::mt19937_64& rng, int digits) {
    mpz_class v = 0;
    for (int i = 0; i < digits; ++i) {
        unsigned long d = rng() & 0xFFFF;
        if (i == 0 && d == 0) d = 1;
        v = v * 65536 + d;
    }
    return v;
}

// A number that is the all-ones pattern in a few digits and random elsewhere
// stresses carries; used alongside the uniform operands.
inline mpz_class allOnes(int digits) { return (mpz_class(1) << (16 * digits)) - 1; }
