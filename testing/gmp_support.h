#pragma once
// Conversions between BigNum real parts and GMP integers, and seeded random
// operands, for the tests that use GMP as the oracle.

#include <gmpxx.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bignum/bignum.h"

// sign * the digits d[0..len), least significant first. Digits 0..65535 are
// imported in one step (linear in len); any other value is weighed digit by
// digit.
inline mpz_class digitsToMpz(const double* d, int len, int sign) {
    mpz_class v = 0;
    std::vector<uint16_t> words(static_cast<size_t>(len));
    bool wordsOnly = true;
    for (int i = 0; i < len && wordsOnly; ++i) {
        wordsOnly = d[i] >= 0 && d[i] <= 65535;
        if (wordsOnly) words[static_cast<size_t>(i)] = static_cast<uint16_t>(d[i]);
    }
    if (wordsOnly) {
        mpz_import(v.get_mpz_t(), words.size(), -1, sizeof(uint16_t), 0, 0, words.data());
    } else {
        for (int i = len - 1; i >= 0; --i) v = v * 65536 + static_cast<unsigned long>(d[i]);
    }
    return sign < 0 ? mpz_class(-v) : v;
}

// The signed real part of x.
inline mpz_class toMpz(const BigNum& x) { return digitsToMpz(x.re, x.reLen, x.reSign); }

// The signed imaginary part of x.
inline mpz_class imagToMpz(const BigNum& x) { return digitsToMpz(x.im, x.imLen, x.imSign); }

// The base-65536 digits of |v|, least significant first (none for zero).
inline std::vector<uint16_t> digitWords(const mpz_class& v) {
    std::vector<uint16_t> words((mpz_sizeinbase(v.get_mpz_t(), 2) + 15) / 16);
    size_t count = 0;
    mpz_export(words.data(), &count, -1, sizeof(uint16_t), 0, 0, v.get_mpz_t());
    words.resize(count);
    return words;
}

// A plain BigNum holding |v| (sign from v), built from 16-bit words and normalized.
inline BigNum fromMpz(const mpz_class& v) {
    std::vector<uint16_t> words = digitWords(v);
    if (words.empty()) words.push_back(0);
    BigNum x(words.data(), static_cast<int>(words.size()));
    x.normalize();
    if (v < 0) x.reSign = -1;
    return x;
}

// A complex BigNum (isComplex 1, built by the sized constructor) with real
// part re and imaginary part im, each part roundUp4 of its digit count long
// plus `spare` zero digits, so that callers can exercise untrimmed operands.
inline BigNum complexFromMpz(const mpz_class& re, const mpz_class& im, int spare = 0) {
    std::vector<uint16_t> reWords = digitWords(re), imWords = digitWords(im);
    BigNum x(static_cast<int>(reWords.size()) + spare, 0, static_cast<int>(imWords.size()) + spare, 0);
    for (size_t i = 0; i < reWords.size(); ++i) x.re[i] = reWords[i];
    for (size_t i = 0; i < imWords.size(); ++i) x.im[i] = imWords[i];
    x.reSign = re < 0 ? -1 : 1;
    x.imSign = im < 0 ? -1 : 1;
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

inline mpz_class gmpPowMod(const mpz_class& x, const mpz_class& y, const mpz_class& m) {
    mpz_class r;
    mpz_powm(r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t(), m.get_mpz_t());
    return r;
}

inline mpz_class gmpGcd(const mpz_class& a, const mpz_class& b) {
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return g;
}

inline mpz_class gmpLcm(const mpz_class& a, const mpz_class& b) {
    mpz_class l;
    mpz_lcm(l.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return l;
}

// A seeded random number below 2^bits (not necessarily of full length).
inline mpz_class randomMpzBits(std::mt19937_64& rng, int bits) {
    mpz_class v = randomMagnitude(rng, (bits + 15) / 16);
    return mpz_class(v >> (16 * ((bits + 15) / 16) - bits));
}

// An odd random modulus of exactly `bits` bits.
inline mpz_class oddModulus(std::mt19937_64& rng, int bits) {
    mpz_class m = randomMpzBits(rng, bits);
    mpz_setbit(m.get_mpz_t(), bits - 1);
    mpz_setbit(m.get_mpz_t(), 0);
    return m;
}
