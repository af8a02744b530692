// Seeded random operands of 1 to 140 digits checked against GMP, value for
// value and for the lengths, signs and flags the arithmetic fixes. The seed is
// printed by every test; set BIGNUM_TEST_SEED to replay another one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "testing/gmp_support.h"
#include "tests/support/digit_views.h"

namespace {

// The unit is 16-bit digits.
constexpr int MaxOperandDigits = 140;

unsigned long long testSeed() {
    const char* fromEnvironment = std::getenv("BIGNUM_TEST_SEED");
    // The variable is read as decimal; without it a fixed seed is used.
    return fromEnvironment ? std::strtoull(fromEnvironment, nullptr, 10) : 20261213ULL;
}

class BigNumVersusGmp : public ::testing::Test {
protected:
    void SetUp() override {
        // The seed is both printed and recorded as a test property, so a failing run can be
        // replayed from either.
        std::cout << "[   SEED   ] BIGNUM_TEST_SEED=" << seed << "\n";
        RecordProperty("seed", std::to_string(seed));
    }

    std::string where(int i) const { return "seed " + std::to_string(seed) + ", case " + std::to_string(i); }

    // Uniform digits, mostly; also all-ones runs (long carries and borrows)
    // and single powers of two (long runs of zero digits).
    mpz_class randomValue() {
        // 1 to 140 digits. Of eight outcomes, one gives all ones, one a power of two below 16 *
        // digits bits, and six random digits; then the value is negated half the time.
        int digits = 1 + static_cast<int>(rng() % MaxOperandDigits);
        mpz_class v;
        switch (rng() % 8) {
            case 0: v = allOnes(digits); break;
            case 1: v = mpz_class(1) << static_cast<unsigned>(rng() % (16 * digits)); break;
            default: v = randomMagnitude(rng, digits);
        }
        return (rng() & 1) ? mpz_class(-v) : v;
    }

    // A plain number of value v, either normalized or with the exact, often
    // unrounded, length of the words constructor plus a few zero digits.
    BigNum plainOperand(const mpz_class& v) {
        // Half the operands come from the words constructor with 0 to 5 extra zero digits. That
        // leaves lengths the arithmetic must not assume are trimmed.
        if (rng() & 1) return fromMpz(v);
        std::vector<uint16_t> words = digitWords(v);
        words.resize(words.size() + rng() % 6, 0);
        BigNum x(words.data(), static_cast<int>(words.size()));
        // The words constructor takes no sign, so the sign is set afterwards.
        x.reSign = v < 0 ? -1 : 1;
        return x;
    }

    // Mostly an independent value; sometimes one of equal or nearly equal
    // magnitude, so ties and long borrows come up.
    mpz_class partnerOf(const mpz_class& a) {
        // One in ten is an equal magnitude of either sign, one in ten is one away, and the rest
        // are independent.
        switch (rng() % 10) {
            case 0: return (rng() & 1) ? a : mpz_class(-a);
            case 1: return a + ((rng() & 1) ? 1 : -1);
            default: return randomValue();
        }
    }

    // seed is declared before rng, so it is already set when rng is seeded; swapping the two
    // members would seed rng from an unset value.
    unsigned long long seed = testSeed();
    std::mt19937_64 rng{seed};
};

// The expected trimmed length is the count of significant 16-bit digits, rounded up to a multiple
// of four.
int trimmedLength(const mpz_class& v) { return roundUp4(static_cast<int>(digitWords(v).size())); }

void expectPlainImaginary(const BigNum& r) {
    EXPECT_EQ(r.isComplex, 0);
    EXPECT_EQ(imagDigits(r), padded({}, 4));
    EXPECT_EQ(r.imSign, 1);
}

TEST_F(BigNumVersusGmp, RealSumsAndDifferences) {
    for (int i = 0; i < 1500; ++i) {
        SCOPED_TRACE(where(i));
        mpz_class A = randomValue(), B = partnerOf(A);
        BigNum a = plainOperand(A), b = plainOperand(B);
        for (bool isSum : {true, false}) {
            BigNum r = isSum ? a + b : a - b;
            mpz_class expected = isSum ? mpz_class(A + B) : mpz_class(A - B);
            ASSERT_EQ(toMpz(r), expected) << (isSum ? "sum" : "difference");
            EXPECT_EQ(r.reLen, trimmedLength(expected));
            if (expected == 0) {
                // A zero sum or difference takes the first operand's sign.
                EXPECT_EQ(r.reSign, a.reSign) << "tie: the first operand's sign";
            }
            expectPlainImaginary(r);
        }
    }
}

TEST_F(BigNumVersusGmp, RealProducts) {
    for (int i = 0; i < 1000; ++i) {
        SCOPED_TRACE(where(i));
        mpz_class A = randomValue(), B = randomValue();
        BigNum a = plainOperand(A), b = plainOperand(B);
        BigNum r = a * b;
        ASSERT_EQ(toMpz(r), A * B);
        // Products are not trimmed. For example, real lengths 8 and 8 with imaginary lengths 4 and
        // 4 give max(16, 8) + 1 = 17, rounded to 20.
        EXPECT_EQ(r.reLen, roundUp4(std::max(a.reLen + b.reLen, a.imLen + b.imLen) + 1));
        // The sign is the product of the signs, even when the product is zero.
        EXPECT_EQ(r.reSign, a.reSign * b.reSign);
        expectPlainImaginary(r);
    }
}

TEST_F(BigNumVersusGmp, ComplexSumsDifferencesAndProducts) {
    for (int i = 0; i < 600; ++i) {
        SCOPED_TRACE(where(i));
        mpz_class ar = randomValue(), ai = randomValue(), br = partnerOf(ar), bi = partnerOf(ai);
        BigNum a = complexFromMpz(ar, ai, static_cast<int>(rng() % 6));
        BigNum b = complexFromMpz(br, bi, static_cast<int>(rng() % 6));
        // One operand in four is plain, which leaves its imaginary part zero.
        if (rng() % 4 == 0) {
            ai = 0;
            a = plainOperand(ar);
        } else if (rng() % 3 == 0) {
            bi = 0;
            b = plainOperand(br);
        }
        const struct {
            const char* name;
            BigNum r;
            mpz_class re, im;
        } results[] = {
            {"sum", a + b, ar + br, ai + bi},
            {"difference", a - b, ar - br, ai - bi},
            {"product", a * b, ar * br - ai * bi, ar * bi + ai * br},
        };
        for (const auto& c : results) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(toMpz(c.r), c.re);
            ASSERT_EQ(imagToMpz(c.r), c.im);
            // A result is complex whenever either operand is.
            EXPECT_EQ(c.r.isComplex, 1);
            EXPECT_EQ(c.r.reLen, trimmedLength(c.re));
            EXPECT_EQ(c.r.imLen, trimmedLength(c.im));
        }
    }
}

TEST_F(BigNumVersusGmp, ShiftsBothWays) {
    for (int i = 0; i < 1500; ++i) {
        SCOPED_TRACE(where(i));
        mpz_class A = randomValue();
        BigNum a = (rng() & 1) ? plainOperand(A) : complexFromMpz(A, randomValue(), static_cast<int>(rng() % 3));
        // Counts from 0 to 300 cover whole-digit and partial-digit shifts.
        int n = static_cast<int>(rng() % 301);
        mpz_class magnitude = abs(A);

        BigNum left = a << n;
        EXPECT_TRUE(sameRecord(a >> -n, left));
        // digitsToMpz with sign 1 reads the magnitude alone, which is what the shift moves.
        ASSERT_EQ(digitsToMpz(left.re, left.reLen, 1), magnitude << n) << "<< " << n;
        EXPECT_EQ(left.reSign, a.reSign);
        EXPECT_EQ(imagToMpz(left), imagToMpz(a));
        // For example, reLen 8 with n = 37 gives 8 + 2 + 1 = 11, rounded to 12.
        EXPECT_EQ(left.reLen, n == 0 ? a.reLen : roundUp4(a.reLen + n / 16 + 1));
        EXPECT_EQ(left.isComplex, n == 0 ? a.isComplex : 1);

        BigNum right = a >> n;
        EXPECT_TRUE(sameRecord(a << -n, right));
        ASSERT_EQ(digitsToMpz(right.re, right.reLen, 1), magnitude >> n) << ">> " << n;
        // Once every allocated bit is shifted out, the result is the plain zero record.
        if (n >= 16 * a.reLen) {
            EXPECT_TRUE(sameRecord(right, BigNum(0)));
        } else {
            EXPECT_EQ(right.reLen, a.reLen);
            EXPECT_EQ(right.reSign, a.reSign);
            EXPECT_EQ(imagToMpz(right), imagToMpz(a));
            EXPECT_EQ(right.isComplex, a.isComplex);
        }
    }
}

TEST_F(BigNumVersusGmp, ComparisonsOfMagnitudes) {
    for (int i = 0; i < 2000; ++i) {
        SCOPED_TRACE(where(i));
        mpz_class A = randomValue(), B = partnerOf(A);
        BigNum a = plainOperand(A), b = plainOperand(B);
        int order = cmp(abs(A), abs(B));
        ASSERT_EQ(a == b, order == 0);
        ASSERT_EQ(a != b, order != 0);
        ASSERT_EQ(a < b, order < 0);
        ASSERT_EQ(a <= b, order <= 0);
        ASSERT_EQ(a > b, order > 0);
        ASSERT_EQ(a >= b, order >= 0);
    }
}

TEST_F(BigNumVersusGmp, HexadecimalTextBothWays) {
    for (int i = 0; i < 1000; ++i) {
        SCOPED_TRACE(where(i));
        mpz_class A = randomValue(), I = randomValue();
        std::string hex = hexOf(A);

        BigNum a = plainOperand(A);
        // The buffer holds four hex characters per significant digit plus the terminator. It is
        // pre-filled with '#' so that any character toHex leaves unwritten is visible.
        std::string written(4 * (a.reTop() + 1) + 1, '#');
        a.toHex(written.data());
        // Output pads to whole digits: "1A3" is written as "01A3".
        ASSERT_EQ(written.c_str(), std::string((4 - hex.size() % 4) % 4, '0') + hex);

        BigNum real(((A < 0 ? "-" : "") + hex).c_str());
        ASSERT_EQ(toMpz(real), A);
        EXPECT_EQ(real.reLen, roundUp4(static_cast<int>((hex.size() + 3) / 4)));
        // Parsed text is marked complex even when it has no imaginary part.
        EXPECT_EQ(real.isComplex, 1);
        EXPECT_EQ(imagDigits(real), padded({}, 4));

        // "-" before the real part, then "+" or "-" before the imaginary part.
        std::string text = (A < 0 ? "-" : "") + hex + (I < 0 ? "-" : "+") + hexOf(I) + "i";
        BigNum complex(text.c_str());
        ASSERT_EQ(toMpz(complex), A) << text;
        ASSERT_EQ(imagToMpz(complex), I) << text;
        EXPECT_EQ(complex.imLen, roundUp4(static_cast<int>((hexOf(I).size() + 3) / 4)));
    }
}

TEST_F(BigNumVersusGmp, ByteFormBothWays) {
    for (int i = 0; i < 1000; ++i) {
        SCOPED_TRACE(where(i));
        mpz_class A = randomValue();
        BigNum a = plainOperand(A);
        // Two bytes per allocated digit. toBytes returns the count of significant bytes, and
        // mpz_import reads them least significant first.
        std::vector<unsigned char> bytes(2 * a.reLen);
        int significant = a.toBytes(bytes.data());
        std::vector<uint16_t> words = digitWords(A);
        ASSERT_EQ(significant, 2 * static_cast<int>(words.size()));

        mpz_class fromBytes;
        mpz_import(fromBytes.get_mpz_t(), bytes.size(), -1, 1, 0, 0, bytes.data());
        ASSERT_EQ(fromBytes, abs(A));

        std::vector<uint16_t> readBack(bytes.size() / 2);
        for (size_t k = 0; k < readBack.size(); ++k)
            readBack[k] = static_cast<uint16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
        BigNum b(readBack.data(), static_cast<int>(readBack.size()));
        ASSERT_EQ(toMpz(b), abs(A));
        EXPECT_EQ(b.reLen, a.reLen);
    }
}

}  // namespace
