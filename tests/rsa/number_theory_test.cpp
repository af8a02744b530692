// gcd, lcm and invMod: hand-picked tables, then random operands of the sizes
// key generation uses, checked against GMP; the constant-time reductions that
// derive a key's CRT values, against GMP at every prime size.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>

#include "rsa/number_theory.h"
#include "testing/gmp_support.h"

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
        // Equal operands, and powers of two whose zeros span whole words.
        {"65537", "65537", "65537"},
        {"1", "1", "1"},
        {"340282366920938463463374607431768211456", "340282366920938463463374607431768211456",
         "340282366920938463463374607431768211456"},  // 2^128
        {"1020847100762815390390123822295304634368", "6277101735386680763835789423207666416102355444464034512896",
         "340282366920938463463374607431768211456"},  // 3 * 2^128, 2^192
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

// Random operands of 1 to 128 digits that share a random factor and random
// powers of two, so both gcd paths (common halvings and odd reduction) run.
TEST(NumberTheory, GcdAndLcmAgreeWithGmp) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937_64 rng(seed);
    for (int digits : {1, 2, 3, 4, 5, 8, 17, 32, 64, 65, 128}) {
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

// The binary extended Euclidean algorithm step for step in GMP integers, on
// magnitudes: what invMod must give exactly, unreduced value and sign included.
mpz_class binaryInverse(mpz_class x, mpz_class y) {
    x = abs(x);
    y = abs(y);
    if (x == 0 || y == 0 || gmpGcd(x, y) != 1) return 0;
    auto even = [](const mpz_class& w) { return mpz_even_p(w.get_mpz_t()) != 0; };
    auto halve = [&](mpz_class& w, mpz_class& P, mpz_class& Q) {
        while (even(w)) {
            w /= 2;
            if (!even(P) || !even(Q)) {
                P += y;
                Q -= x;
            }
            P /= 2;  // exact: both are even here
            Q /= 2;
        }
    };
    mpz_class u = x, v = y, A = 1, B = 0, C = 0, D = 1;
    do {
        halve(u, A, B);
        halve(v, C, D);
        if (u >= v) {
            u -= v;
            A -= C;
            B -= D;
        } else {
            v -= u;
            C -= A;
            D -= B;
        }
    } while (u != 0);
    return C < 0 ? mpz_class(C + y) : C;
}

// Edge operands: ones, equal operands, powers of two, operands far apart in
// size either way, and the shapes key generation meets (65537 against an even
// L of every key size).
TEST(NumberTheory, InvModFollowsTheBinaryAlgorithmOnEdges) {
    const mpz_class two = 2;
    const mpz_class cases[][2] = {
        {1, 1}, {1, 2}, {2, 1}, {7, 7}, {1, 65537}, {65537, 1}, {2, 3}, {3, 2}, {65537, 60},
        {mpz_class(1) << 64, (mpz_class(1) << 64) + 1},
        {(mpz_class(1) << 64) - 1, mpz_class(1) << 64},
        {mpz_class(1) << 2047, (mpz_class(1) << 2047) - 1},
        {3, (mpz_class(1) << 2048) - 1},
        {(mpz_class(1) << 2048) - 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "invMod(" << c[0] << ", " << c[1] << ")");
        const mpz_class expected = binaryInverse(c[0], c[1]);
        EXPECT_EQ(toMpz(invMod(fromMpz(c[0]), fromMpz(c[1]))), expected);
        EXPECT_EQ(toMpz(invMod(fromMpz(-c[0]), fromMpz(c[1]))), expected);
    }
}

// Random operands of 1 to 128 digits against the model, the moduli even like
// the L of key generation or odd; x below y, above it, or 65537.
TEST(NumberTheory, InvModAgreesWithGmp) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937_64 rng(seed);
    for (int digits : {1, 2, 4, 5, 16, 32, 33, 64, 96, 128}) {
        for (int i = 0; i < 9; ++i) {
            mpz_class y = randomMagnitude(rng, digits);
            if (i % 2 == 0) y -= y % 2;
            mpz_class x = i % 3 == 0   ? mpz_class(65537)
                          : i % 3 == 1 ? mpz_class(randomMagnitude(rng, digits) % y)
                                       : randomMagnitude(rng, digits + 1 + static_cast<int>(rng() % 8));
            if (x == 0) x = 1;
            if (y == 0) y = 2;
            SCOPED_TRACE(testing::Message() << "x = " << x << ", y = " << y);
            const mpz_class r = toMpz(invMod(fromMpz(x), fromMpz(y)));
            EXPECT_EQ(r, binaryInverse(x, y));
            if (gmpGcd(x, y) == 1) {
                EXPECT_EQ(mpz_class((r * x - 1) % y), 0) << "r = " << r;
            }
        }
    }
}

// d mod (p - 1) and q^-1 mod p as a private key's parts need them, for the
// primes of every key size, and at the edges: a public length beyond the
// number's own, a number below the modulus, a multiple of it, 0.
TEST(NumberTheory, SecretReductionsAgreeWithGmp) {
    const unsigned long long seed = 20261216;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937_64 rng(seed);
    for (int bits : {16, 64, 256, 512, 768, 1024, 1536, 2048}) {
        SCOPED_TRACE(testing::Message() << "bits " << bits);
        mpz_class p, q;
        const mpz_class pStart = randomMpzBits(rng, bits) | (mpz_class(1) << (bits - 1));
        const mpz_class qStart = randomMpzBits(rng, bits) | (mpz_class(1) << (bits - 2));
        mpz_nextprime(p.get_mpz_t(), pStart.get_mpz_t());
        mpz_nextprime(q.get_mpz_t(), qStart.get_mpz_t());
        const mpz_class d = randomMpzBits(rng, 2 * bits), pMinus1 = p - 1;
        const int publicBits = 2 * bits + 5;
        for (const mpz_class& x : {d, mpz_class(pMinus1 - 1), mpz_class(pMinus1 * 7), mpz_class(0), mpz_class(1)}) {
            EXPECT_EQ(toMpz(reduceSecret(fromMpz(x), fromMpz(pMinus1), publicBits)), mpz_class(x % pMinus1))
                << "x = " << x;
        }
        if (p == q) continue;
        mpz_class inverse;
        mpz_invert(inverse.get_mpz_t(), q.get_mpz_t(), p.get_mpz_t());
        EXPECT_EQ(toMpz(inverseModPrime(fromMpz(q), fromMpz(p))), inverse);
        EXPECT_EQ(toMpz(inverseModPrime(BigNum(1), fromMpz(p))), 1);
    }
}

}  // namespace
