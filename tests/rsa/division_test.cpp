// Long division: hand-checked cases, the early exits, the zero divisor, and
// GMP as the oracle on seeded random operands of every size the engine
// divides. The seed is printed with every failure.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rsa/division.h"
#include "testing/gmp_support.h"
#include "tests/support/digit_views.h"
#include "tests/support/fault_injection.h"

namespace {

constexpr unsigned long long DivisionSeed = 20260312;

void expectDivision(const mpz_class& A, const mpz_class& M) {
    BigNum a = fromMpz(A), m = fromMpz(M);
    BigNum quotient = a / m, remainder = a % m;
    EXPECT_EQ(toMpz(quotient), A / M);
    EXPECT_EQ(toMpz(remainder), A % M);
    EXPECT_TRUE(normalizedPlain(quotient));
    if (A >= M) {
        EXPECT_TRUE(normalizedPlain(remainder));
    }
}

aError errorOf(const std::function<void()>& op) {
    try {
        op();
    } catch (const aError& e) {
        return e;
    }
    return aError{0, 0, 0};
}

TEST(Division, HandCheckedCases) {
    struct Case {
        const char* dividend;
        const char* divisor;
    };
    // 2^32 / 65537: the window gains a third digit, the estimate is 65534 and
    // the correction raises it to 65535.
    const Case cases[] = {
        {"100", "7"},
        {"4294967296", "65537"},
        {"18446744073709551615", "4294967295"},
        {"340282366920938463463374607431768211455", "18446744073709551557"},
        {"1000000000000", "2"},
        {"1000000000000", "65535"},
        {"79228162514264337593543950335", "65536"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dividend) + " / " + c.divisor);
        expectDivision(mpz_class(c.dividend), mpz_class(c.divisor));
    }
    EXPECT_EQ(toMpz(BigNum(100) / BigNum(7)), 14);
    EXPECT_EQ(toMpz(BigNum(100) % BigNum(7)), 2);
}

TEST(Division, DividendBelowOrEqualToTheDivisor) {
    std::vector<uint16_t> words = {5, 0, 0, 0, 0};
    BigNum small(words.data(), 5);  // reLen 5, not rounded
    small.reSign = -1;
    BigNum big(70000);

    BigNum quotient = small / big;
    EXPECT_EQ(toMpz(quotient), 0);
    EXPECT_TRUE(normalizedPlain(quotient));

    BigNum copy = small % big;  // an unchanged copy, sign and length included
    EXPECT_EQ(copy.reLen, 5);
    EXPECT_EQ(copy.reSign, -1);
    EXPECT_EQ(copy.re[0], 5);

    BigNum one = big / BigNum(70000);
    EXPECT_EQ(toMpz(one), 1);
    EXPECT_TRUE(normalizedPlain(one));
    BigNum zero = big % BigNum(70000);
    EXPECT_EQ(toMpz(zero), 0);
    EXPECT_TRUE(normalizedPlain(zero));
}

TEST(Division, ZeroDivisorRaises) {
    const aError expected{3, 8, 0};
    EXPECT_EQ(errorOf([] { BigNum(5) / BigNum(0); }), expected);
    EXPECT_EQ(errorOf([] { BigNum(5) % BigNum(0); }), expected);
    EXPECT_EQ(errorOf([] { BigNum(0) / BigNum(0); }), expected);
    EXPECT_EQ(errorOf([] { BigNum(0) % BigNum(0); }), expected);
    // Only the real part divides: a divisor that is zero there is zero, even
    // with a non-zero imaginary part.
    EXPECT_EQ(errorOf([] { BigNum(5) % BigNum("7i"); }), expected);
}

// The estimate's worst cases: divisor top digits 65535 or just above a power
// of two, dividends that are a multiple of the divisor or one below the next.
TEST(Division, EstimateCorrectionExtremes) {
    for (int digits : {2, 3, 8, 64, 128}) {
        SCOPED_TRACE(digits);
        mpz_class ones = allOnes(digits);
        mpz_class justAbovePower = (mpz_class(1) << (16 * digits - 1)) + 1;
        for (const mpz_class& M : {ones, justAbovePower, mpz_class(ones - 65536)}) {
            expectDivision(M * 65535 + (M - 1), M);
            expectDivision(M * M, M);
            expectDivision(M * M - 1, M);
            expectDivision(allOnes(2 * digits), M);
        }
    }
}

// Every divisor size the engine uses, one-digit divisors included, with
// dividends up to twice the divisor's length (a product before reduction).
TEST(Division, AgreesWithGmpOnRandomOperands) {
    std::mt19937_64 rng(DivisionSeed);
    for (int i = 0; i < 400; ++i) {
        int divisorDigits = i < 40 ? 1 : 1 + static_cast<int>(rng() % 128);
        int dividendDigits = 1 + static_cast<int>(rng() % (2 * divisorDigits + 2));
        mpz_class M = randomMagnitude(rng, divisorDigits);
        mpz_class A = randomMagnitude(rng, dividendDigits);
        SCOPED_TRACE("seed " + std::to_string(DivisionSeed) + " case " + std::to_string(i));
        expectDivision(A, M);
    }
}

TEST(Division, OperandsAreLeftUnchanged) {
    mpz_class A = allOnes(20), M = allOnes(7) - 3;
    BigNum a = fromMpz(A), m = fromMpz(M);
    BigNum q = a / m, r = a % m;
    EXPECT_EQ(toMpz(a), A);
    EXPECT_EQ(toMpz(m), M);
    EXPECT_EQ(toMpz(q * m + r), A);
}

}  // namespace
