// gcd, lcm and invMod: hand-picked tables, then random operands of the sizes
// key generation uses, checked against GMP.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>

#include "rsa/number_theory.h"
#include "tests/support/gmp_support.h"

namespace {

TEST(NumberTheory, GcdTable) {
    struct Case {
        const char *a, *b, *gcd;
    };
    const Case cases[] = {
        {"12", "18", "6"},
        {"48", "36", "12"},
        {"17", "5", "1"},
        {"1", "340282366920938463463374607431768211457", "1"},
        {"18446744073709551616", "12884901888", "4294967296"},  // 2^64, 3 * 2^32
        {"0", "7", "7"},
        {"7", "0", "7"},
        {"0", "0", "0"},
        // Negative operands count by their magnitudes.
        {"-12", "18", "6"},
        {"12", "-18", "6"},
        {"-48", "-36", "12"},
        {"-7", "0", "7"},
        {"-340282366920938463463374607431768211457", "18446744073709551617", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gcd(" << c.a << ", " << c.b << ")");
        EXPECT_EQ(toMpz(gcd(fromMpz(mpz_class(c.a)), fromMpz(mpz_class(c.b)))), mpz_class(c.gcd));
    }
}

TEST(NumberTheory, LcmTable) {
    EXPECT_EQ(toMpz(lcm(BigNum(10), BigNum(12))), 60);
    EXPECT_EQ(toMpz(lcm(BigNum(7), BigNum(7))), 7);
    EXPECT_EQ(toMpz(lcm(BigNum(1), BigNum(65537))), 65537);
}

TEST(NumberTheory, InvModTable) {
    struct Case {
        int x, y, inverse;
    };
    const Case cases[] = {
        {53, 60, 17}, {65537, 60, 53}, {6, 9, 0}, {3, 7, 5}, {0, 7, 0}, {7, 0, 0},
        // Negative operands count by their magnitudes.
        {-53, 60, 17}, {53, -60, 17}, {-53, -60, 17}, {-6, 9, 0}, {-3, 7, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "invMod(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(toMpz(invMod(BigNum(c.x), BigNum(c.y))), c.inverse);
    }
}

// Random operands of 1 to 64 digits that share a random factor and random
// powers of two, so both gcd paths (common halvings and odd reduction) run.
TEST(NumberTheory, GcdAndLcmAgreeWithGmp) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937_64 rng(seed);
    for (int digits : {1, 2, 3, 8, 17, 32, 64}) {
        for (int i = 0; i < 6; ++i) {
            mpz_class common = randomMagnitude(rng, 1 + static_cast<int>(rng() % 3)) << (rng() % 40);
            mpz_class a = randomMagnitude(rng, digits) * common;
            mpz_class b = (randomMagnitude(rng, 1 + static_cast<int>(rng() % digits)) << (rng() % 20)) * common;
            SCOPED_TRACE(testing::Message() << "a = " << a << ", b = " << b);
            mpz_class expectedLcm;
            mpz_lcm(expectedLcm.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
            EXPECT_EQ(toMpz(gcd(fromMpz(a), fromMpz(b))), gmpGcd(a, b));
            EXPECT_EQ(toMpz(gcd(fromMpz(b), fromMpz(a))), gmpGcd(a, b));
            EXPECT_EQ(toMpz(lcm(fromMpz(a), fromMpz(b))), expectedLcm);
        }
    }
}

// The inverse may come back unreduced, so it is checked as a congruence; the
// moduli are even like the L of key generation, or odd.
TEST(NumberTheory, InvModAgreesWithGmp) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937_64 rng(seed);
    for (int digits : {1, 2, 5, 16, 32, 64}) {
        for (int i = 0; i < 8; ++i) {
            mpz_class y = randomMagnitude(rng, digits);
            mpz_class x = i % 2 ? mpz_class(65537) : mpz_class(randomMagnitude(rng, digits) % y);
            if (x == 0) x = 1;
            SCOPED_TRACE(testing::Message() << "x = " << x << ", y = " << y);
            mpz_class r = toMpz(invMod(fromMpz(x), fromMpz(y)));
            if (gmpGcd(x, y) != 1) {
                EXPECT_EQ(r, 0);
                continue;
            }
            mpz_class check = (r * x - 1) % y;  // truncated remainder: 0 either way
            EXPECT_EQ(check, 0) << "r = " << r;
        }
    }
}

}  // namespace
