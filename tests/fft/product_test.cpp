// Products through the transforms, against hand-checked cases, each other and
// GMP. The seed is printed with every failure.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bignum/storage.h"
#include "fft/carry_passes.h"
#include "fft/fft_product.h"
#include "fft/split_product.h"
#include "fft/twiddles.h"
#include "testing/gmp_support.h"
#include "tests/support/digit_views.h"

namespace {

constexpr unsigned long long Seed = 20260311;

// |v| as a plain number with exactly `length` allocated digits.
BigNum withLength(const mpz_class& v, int length) {
    std::vector<uint16_t> words = digitWords(v);
    words.resize(static_cast<size_t>(length), 0);
    return BigNum(words.data(), length);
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
    EXPECT_TRUE(normalizedPlain(zero));

    BigNum signs = fftProduct(BigNum(-3), BigNum(5));
    EXPECT_EQ(toMpz(signs), 15);
    EXPECT_TRUE(normalizedPlain(signs));
}

TEST(FftProduct, DirectPathForTwelveByFourDigits) {
    mpz_class A = allOnes(12) - 12345, B = allOnes(3);
    BigNum a = withLength(A, 12), b = withLength(B, 4);
    BigNum p = fftProduct(a, b);
    EXPECT_TRUE(sameRecord(p, dftProduct(a, b)));
    EXPECT_EQ(toMpz(p), A * B);
    EXPECT_TRUE(normalizedPlain(p));
}

TEST(FftProduct, SquareOfAllOnesInThirtyTwoDigits) {
    mpz_class A = allOnes(32);
    BigNum a = withLength(A, 32);
    BigNum square = fftProduct(a, a);
    EXPECT_EQ(toMpz(square), A * A);
    EXPECT_EQ(square.re[0], 1);
    EXPECT_EQ(square.reLen, 64);
    EXPECT_EQ(toMpz(a), A) << "the operand is left unchanged";
    EXPECT_TRUE(sameRecord(square, fftProduct(a, BigNum(a))));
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
            EXPECT_TRUE(sameRecord(fast, direct));
            EXPECT_EQ(toMpz(fast), A * B);
            EXPECT_TRUE(normalizedPlain(fast));
            BigNum square = fftProduct(a, a);
            EXPECT_TRUE(sameRecord(square, dftProduct(a, a)));
            EXPECT_EQ(toMpz(square), A * A);
        }
    }
}

// Past the cached direct tables the twiddle rows are computed per product.
TEST(FftProduct, DirectPathBeyondTheCachedLengths) {
    std::mt19937_64 rng(Seed + 1);
    mpz_class A = randomMagnitude(rng, 260), B = allOnes(150);
    BigNum p = dftProduct(withLength(A, 260), withLength(B, 152));
    EXPECT_EQ(toMpz(p), A * B);
}

// The direct transform rounds exactly up to h = 214 and the fast one up to
// h = 32768; longer operands are split into exact pieces. Digits of 65535
// give the largest sums, so each limit is tried with them on both sides, as a
// square and as a product with a random operand of the same length.
TEST(FftProduct, ExactOnBothSidesOfTheTransformLimits) {
    std::mt19937_64 rng(Seed + 2);
    for (int h : {213, 214, 215, 216, 300, 32768, 65536, 65540}) {
        SCOPED_TRACE("seed " + std::to_string(Seed + 2) + " h " + std::to_string(h));
        const mpz_class A = allOnes(h), B = randomMagnitude(rng, h);
        const BigNum a = withLength(A, h), b = withLength(B, h);
        const BigNum square = fftProduct(a, a);
        EXPECT_TRUE(toMpz(square) == A * A);
        EXPECT_TRUE(normalizedPlain(square));
        EXPECT_TRUE(toMpz(fftProduct(a, b)) == A * B);
    }
    // Where the direct transform itself is exact, the split pieces give its digits.
    const BigNum a = withLength(allOnes(214), 214);
    EXPECT_TRUE(sameRecord(fftProduct(a, a), splitProduct(a, a, 128)));
}

// The split itself, with pieces of every size against GMP: operands of
// different lengths, zero and one-digit operands, a piece longer than both.
TEST(SplitProduct, AddsThePiecesAtTheirOffsets) {
    std::mt19937_64 rng(Seed + 3);
    const mpz_class long_ = randomMagnitude(rng, 37), short_ = randomMagnitude(rng, 5);
    const struct {
        mpz_class a, b;
        int piece;
    } cases[] = {{long_, short_, 4}, {short_, long_, 8}, {long_, long_, 16}, {long_, allOnes(37), 4},
                 {long_, 0, 4},      {65535, 65535, 4},  {short_, short_, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.piece);
        const BigNum p = splitProduct(fromMpz(c.a), fromMpz(c.b), c.piece);
        EXPECT_TRUE(toMpz(p) == c.a * c.b);
        EXPECT_TRUE(normalizedPlain(p));
    }
}

// Numbers without digit arrays (both lengths 0, as an assignment that failed
// leaves them) multiply to the plain 0, whatever the twiddle cache holds.
TEST(FftProduct, NumbersWithoutDigitArraysGiveZero) {
    for (bool emptyCache : {true, false}) {
        SCOPED_TRACE(emptyCache);
        if (emptyCache) TwiddleCache::shared().reset();
        for (int h : {12, 20, 24, 28}) fftProduct(withLength(1, h), withLength(1, h));  // every direct slot
        BigNum none;
        releaseDigits(none.re);
        releaseDigits(none.im);
        none.re = none.im = nullptr;
        none.reLen = none.imLen = 0;
        for (const auto& product : {fftProduct, dftProduct}) {
            const BigNum p = product(none, none);
            EXPECT_EQ(toMpz(p), 0);
            EXPECT_TRUE(normalizedPlain(p));
        }
    }
}

}  // namespace
