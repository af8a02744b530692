// Random operands checked against GMP. The seed is printed with every failure.

#include <gtest/gtest.h>

#include "tests/support/gmp_support.h"

namespace {
constexpr unsigned long long Seed = 20261213;

mpz_class signedRandom(std::mt19937_64& rng, int maxDigits) {
    mpz_class v = randomMagnitude(rng, 1 + static_cast<int>(rng() % maxDigits));
    return (rng() & 1) ? mpz_class(-v) : v;
}

TEST(BigNumVersusGmp, RealSumsDifferencesAndProducts) {
    std::mt19937_64 rng(Seed);
    for (int i = 0; i < 1000; ++i) {
        mpz_class A = signedRandom(rng, 140), B = signedRandom(rng, 140);
        BigNum a = fromMpz(A), b = fromMpz(B);
        SCOPED_TRACE("seed " + std::to_string(Seed) + " case " + std::to_string(i));
        EXPECT_EQ(toMpz(a + b), A + B);
        EXPECT_EQ(toMpz(a - b), A - B);
        EXPECT_EQ(toMpz(a * b), A * B);
    }
}
}  // namespace
