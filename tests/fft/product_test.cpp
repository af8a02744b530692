// Products through the transforms, against hand-checked cases, each other and
// GMP. The seed is printed with every failure.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fft/carry_passes.h"
#include "fft/fft_product.h"
#include "tests/support/gmp_support.h"

namespace {

constexpr unsigned long long Seed = 20260311;

// |v| as a plain number with exactly `length` allocated digits.
BigNum withLength(const mpz_class& v, int length) {
    std::vector<uint16_t> words(length, 0);
    mpz_class m = abs(v);
    for (int i = 0; i < length && m != 0; ++i, m >>= 16) {
        words[i] = static_cast<uint16_t>(mpz_class(m & 0xFFFF).get_ui());
    }
    return BigNum(words.data(), length);
}

bool sameNumber(const BigNum& x, const BigNum& y) {
    if (x.reLen != y.reLen || x.reSign != y.reSign || x.isComplex != y.isComplex) return false;
    for (int i = 0; i < x.reLen; ++i) {
        if (x.re[i] != y.re[i]) return false;
    }
    return true;
}

void expectPlainNormalized(const BigNum& p) {
    EXPECT_EQ(p.isComplex, 0);
    EXPECT_EQ(p.reSign, 1);
    EXPECT_EQ(p.imLen, 4);
    EXPECT_EQ(p.reLen, roundUp4(p.reTop() + 1));
}

TEST(CarryPasses, FractionsAboveNineTenthsRoundUpOthersAreDropped) {
    struct Case {
        std::vector<double> in;  // N entries, then the zero at N
        std::vector<double> out;
    };
    const Case cases[] = {
        {{4.95, 0, 0}, {5, 0, 0}},
        {{4.85, 0, 0}, {4, 0, 0}},
        {{4.89, 0, 0}, {4, 0, 0}},
        {{65535.95, 0, 0}, {0, 1, 0}},
        {{65536.0 * 3 + 7, 2, 0}, {7, 5, 0}},
        // Two whole multiples of 65535 * 65536 move up as 2 * 65535.
        {{2 * 4294901760.0 + 11, 0, 0}, {11, 131070 % 65536, 131070 / 65536}},
        // 2^32 - 1 is 65535 * 65536 + 65535: one multiple moves up as 65535.
        {{4294967295.0, 0, 0}, {65535, 65535, 0}},
        {{4294967295.0, 65535, 0}, {65535, 65534, 1}},
    };
    for (const Case& c : cases) {
        std::vector<double> d = c.in;
        carryPasses(d.data(), static_cast<int>(d.size()) - 1);
        SCOPED_TRACE(c.in[0]);
        EXPECT_EQ(d, c.out);
    }
}

TEST(CarryPasses, ScaleDividesAndClampsNegativesToZero) {
    std::vector<double> d = {16, -0.5, 3, 7, 9};
    scaleAndClamp(d.data(), 4);
    EXPECT_EQ(d, (std::vector<double>{4, 0, 0.75, 1.75, 9}));
}

TEST(FftProduct, HandCheckedCases) {
    BigNum p = fftProduct(BigNum(65535), BigNum(65535));
    EXPECT_EQ(toMpz(p), mpz_class(65535) * 65535);
    EXPECT_EQ(p.re[0], 1);
    EXPECT_EQ(p.re[1], 65534);
    EXPECT_EQ(p.reLen, 4);

    BigNum zero = fftProduct(BigNum(0), withLength(allOnes(20), 20));
    EXPECT_EQ(zero.reLen, 4);
    EXPECT_EQ(zero.reTop(), -1);
    expectPlainNormalized(zero);

    BigNum signs = fftProduct(BigNum(-3), BigNum(5));
    EXPECT_EQ(toMpz(signs), 15);
    expectPlainNormalized(signs);
}

TEST(FftProduct, DirectPathForTwelveByFourDigits) {
    mpz_class A = allOnes(12) - 12345, B = allOnes(3);
    BigNum a = withLength(A, 12), b = withLength(B, 4);
    BigNum p = fftProduct(a, b);
    EXPECT_TRUE(sameNumber(p, dftProduct(a, b)));
    EXPECT_EQ(toMpz(p), A * B);
    expectPlainNormalized(p);
}

TEST(FftProduct, SquareOfAllOnesInThirtyTwoDigits) {
    mpz_class A = allOnes(32);
    BigNum a = withLength(A, 32);
    BigNum square = fftProduct(a, a);
    EXPECT_EQ(toMpz(square), A * A);
    EXPECT_EQ(square.re[0], 1);
    EXPECT_EQ(square.reLen, 64);
    EXPECT_EQ(toMpz(a), A) << "the operand is left unchanged";
    EXPECT_TRUE(sameNumber(square, fftProduct(a, BigNum(a))));
}

// Every allocated length the system uses: the fast and the direct path give the
// same digits, and both the true product. All-ones operands give the largest
// convolution values and so the largest rounding errors.
TEST(FftProduct, BothPathsAgreeWithGmpAtEveryLength) {
    std::mt19937_64 rng(Seed);
    for (int length = 4; length <= 128; length += 4) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("seed " + std::to_string(Seed) + " length " + std::to_string(length) +
                         " round " + std::to_string(round));
            int otherLength = 4 + 4 * static_cast<int>(rng() % (length / 4));
            mpz_class A = round == 0 ? allOnes(length) : randomMagnitude(rng, length);
            mpz_class B = round == 0 ? allOnes(length) : randomMagnitude(rng, otherLength);
            BigNum a = withLength(A, length), b = withLength(B, round == 0 ? length : otherLength);
            BigNum fast = fftProduct(a, b);
            BigNum direct = dftProduct(a, b);
            EXPECT_TRUE(sameNumber(fast, direct));
            EXPECT_EQ(toMpz(fast), A * B);
            expectPlainNormalized(fast);
            BigNum square = fftProduct(a, a);
            EXPECT_TRUE(sameNumber(square, dftProduct(a, a)));
            EXPECT_EQ(toMpz(square), A * A);
        }
    }
}

// Past the cached direct tables the twiddle rows are computed per product.
TEST(FftProduct, DirectPathBeyondTheCachedLengths) {
    std::mt19937_64 rng(Seed + 1);
    mpz_class A = randomMagnitude(rng, 260), B = allOnes(150);
    BigNum p = fftProduct(withLength(A, 260), withLength(B, 152));
    EXPECT_EQ(toMpz(p), A * B);
}

}  // namespace
