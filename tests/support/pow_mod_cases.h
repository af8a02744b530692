#pragma once
// Seeded random exponentiations for the tests that hold a powMod path to GMP or
// to another path: an odd modulus of exactly `bits` bits, a base below it and
// an exponent of up to `bits` bits, drawn in that order, each case checked
// under a trace that names the seed and the size.

#include <gtest/gtest.h>
#include <gmpxx.h>

#include <initializer_list>
#include <optional>
#include <random>
#include <string>

#include "testing/gmp_support.h"

struct PowModOperands {
    mpz_class x, y, m;
};

// The exponent is `exponent` instead of a draw when one is given.
inline PowModOperands randomPowModOperands(std::mt19937_64& rng, int bits,
                                           const std::optional<mpz_class>& exponent = std::nullopt) {
    PowModOperands o;
    o.m = oddModulus(rng, bits);
    o.x = randomMpzBits(rng, bits) % o.m;
    o.y = exponent ? *exponent : randomMpzBits(rng, bits);
    return o;
}

struct PowModSize {
    int bits;
    int cases;
};

// For each size, `cases` random exponentiations; case number shortExponentCase
// takes the exponent 65537. check(x, y, m) runs on each.
template <typename Check>
void forEachRandomPowMod(unsigned long long seed, std::initializer_list<PowModSize> sizes, int shortExponentCase,
                         Check check) {
    std::mt19937_64 rng(seed);
    for (const PowModSize& size : sizes) {
        for (int i = 0; i < size.cases; ++i) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " bits " + std::to_string(size.bits) + " case " +
                         std::to_string(i));
            const PowModOperands o =
                randomPowModOperands(rng, size.bits, i == shortExponentCase ? std::optional(mpz_class(65537))
                                                                            : std::nullopt);
            check(o.x, o.y, o.m);
        }
    }
}

// What the tables of edge cases are built from at one size: random operands
// and the all-ones number of that many bits.
struct EdgeOperands {
    mpz_class x, y, m, ones;
};

// For each size, check(edges) with that size's operands.
template <typename Check>
void forEachEdgeSize(unsigned long long seed, std::initializer_list<int> sizes, Check check) {
    std::mt19937_64 rng(seed);
    for (int bits : sizes) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " bits " + std::to_string(bits));
        const PowModOperands o = randomPowModOperands(rng, bits);
        check(EdgeOperands{o.x, o.y, o.m, (mpz_class(1) << bits) - 1});
    }
}
