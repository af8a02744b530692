// Magnitude comparisons, shifts across digit boundaries, negation and parity.

#include <gtest/gtest.h>

#include <climits>

#include "bignum/storage.h"
#include "tests/support/digit_views.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/fault_injection.h"

namespace {

// Equality also looks at the imaginary part, but the ordering operators look only at real
// magnitudes. That is why "imaginary differs" is unequal yet both >= and <=. Zero digits above the
// shorter length do not count.
TEST(Comparison, LooksAtMagnitudesAcrossDifferentLengths) {
    const struct {
        const char* name;
        BigNum a, b;
        int eq, ge, le;
    } cases[] = {
        {"-5 vs 5", BigNum(-5), BigNum(5), 1, 1, 1},
        {"-7 vs 5", BigNum(-7), BigNum(5), 0, 1, 0},
        {"5 vs 7", BigNum(5), BigNum(7), 0, 0, 1},
        {"long zeros vs short", complexDigits(12, {1, 2}, 4, {}), plainDigits({1, 2}), 1, 1, 1},
        {"short vs long non-zero top", plainDigits({9, 9, 9}), plainDigits({0, 0, 0, 0, 0, 1}), 0, 0, 1},
        {"long non-zero top vs short", plainDigits({0, 0, 0, 0, 0, 1}), plainDigits({9, 9, 9}), 0, 1, 0},
        {"low digit decides", plainDigits({3, 7}), plainDigits({4, 7}), 0, 0, 1},
        {"imaginary differs", complexDigits(4, {5}, 4, {1}), complexDigits(4, {5}, 4, {2}), 0, 1, 1},
        {"imaginary longer with zeros", complexDigits(4, {5}, 12, {1}), complexDigits(4, {5}, 4, {1}), 1, 1, 1},
        {"imaginary above shorter length", complexDigits(4, {5}, 12, {0, 0, 0, 0, 0, 1}),
         complexDigits(4, {5}, 4, {}), 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.eq);
        EXPECT_EQ(c.a != c.b, 1 - c.eq);
        EXPECT_EQ(c.a >= c.b, c.ge);
        EXPECT_EQ(c.a <= c.b, c.le);
        // Strict order is checked as the complement of the opposite non-strict one.
        EXPECT_EQ(c.a > c.b, 1 - c.le);
        EXPECT_EQ(c.a < c.b, 1 - c.ge);
    }
}

TEST(LeftShift, CarriesIntoASpareDigitAndMarksComplex) {
    // 32768 << 1 = 65536, which is {0, 1}. The length becomes 4 + 0 whole digits + 1 = 5, rounded
    // to 8. isComplex is set to 1 even though the imaginary part is zero.
    BigNum x = BigNum(32768) << 1;
    EXPECT_EQ(realDigits(x), padded({0, 1}, 8));
    EXPECT_EQ(x.isComplex, 1);
    EXPECT_EQ(imagDigits(x), padded({}, 4));

    BigNum y = BigNum(1) << 16;
    EXPECT_EQ(realDigits(y), padded({0, 1}, 8));
}

TEST(LeftShift, ByZeroIsAnIdenticalCopy) {
    BigNum x = plainDigits({1, 2, 3, 4, 5}, -1);
    // A shift by 0 either way copies the record unchanged, length and flags included.
    EXPECT_TRUE(sameRecord(x << 0, x));
    EXPECT_TRUE(sameRecord(x >> 0, x));
}

TEST(LeftShift, KeepsSignAndImaginaryPart) {
    BigNum x = complexDigits(4, {3}, 8, {7, 0, 0, 0, 1});
    x.reSign = -1;
    x.imSign = -1;
    // Only the real magnitude moves (3 << 2 = 12). The imaginary digits and both signs are copied
    // as they are.
    BigNum y = x << 2;
    EXPECT_EQ(realDigits(y), padded({12}, 8));
    EXPECT_EQ(y.reSign, -1);
    EXPECT_EQ(imagDigits(y), imagDigits(x));
    EXPECT_EQ(y.imSign, -1);
}

TEST(LeftShift, AcrossDigitBoundariesLengthIsRoundedOldLengthPlusWholeDigitsPlusOne) {
    const struct {
        int n;
        int reLen;
        std::vector<double> digits;
    } cases[] = {
        {15, 8, padded({0x8000, 0x7FFF}, 8)},           // 0xFFFF << 15
        {17, 8, padded({0, 0xFFFE, 1}, 8)},
        {48, 8, padded({0, 0, 0, 0xFFFF}, 8)},           // whole digits only
        {63, 8, padded({0, 0, 0, 0x8000, 0x7FFF}, 8)},
        {64, 12, padded({0, 0, 0, 0, 0xFFFF}, 12)},
    };
    for (const auto& c : cases) {
        BigNum x = BigNum(65535) << c.n;
        EXPECT_EQ(x.reLen, c.reLen) << c.n;
        EXPECT_EQ(realDigits(x), c.digits) << c.n;
    }
}

TEST(RightShift, PastTheAllocatedLengthGivesPlainZero) {
    BigNum x = complexDigits(4, {1, 2, 3, 0xFFFF}, 4, {5});
    x.reSign = -1;
    x.imSign = -1;
    // Any count of at least 16 * reLen bits (64 here) empties the real part. The result is the
    // plain zero record, with both signs reset to 1.
    for (int n : {64, 65, 1000, INT_MAX}) {
        SCOPED_TRACE(n);
        BigNum z = x >> n;
        EXPECT_EQ(realDigits(z), padded({}, 4));
        EXPECT_EQ(imagDigits(z), padded({}, 4));
        EXPECT_EQ(z.reSign, 1);
        EXPECT_EQ(z.imSign, 1);
        EXPECT_EQ(z.isComplex, 0);
    }
    // INT_MIN cannot be negated as an int, and the shift still yields zero.
    EXPECT_EQ((x << INT_MIN).reTop(), -1);  // a right shift by 2^31

    // The top digit 0xFFFF sits in bits 48 to 63, so >> 63 leaves 1. The imaginary part and signs
    // are kept.
    BigNum y = x >> 63;
    EXPECT_EQ(realDigits(y), padded({1}, 4));
    EXPECT_EQ(y.reSign, -1);
    EXPECT_EQ(imagDigits(y), padded({5}, 4));
    EXPECT_EQ(y.imSign, -1);
    EXPECT_EQ(y.isComplex, 1);
}

TEST(RightShift, MovesTopAllocatedDigitDownAndKeepsLength) {
    BigNum x(64, 0, 4, 0);
    x.re[63] = 0xABCD;
    x.re[0] = 0x1234;
    // A right shift keeps all 64 allocated digits: digit 63 moves to 62, and the low digit 0x1234
    // falls off.
    BigNum y = x >> 16;
    EXPECT_EQ(y.reLen, 64);
    EXPECT_EQ(y.re[62], 0xABCD);
    EXPECT_EQ(y.re[63], 0);
    EXPECT_EQ(y.reTop(), 62);
    EXPECT_EQ(y.re[0], 0);

    // A 20-bit shift is one digit plus 4 bits. 0xABCD >> 4 = 0x0ABC, and its low nibble, shifted
    // up 12 bits, becomes 0xD000 in digit 61.
    BigNum z = x >> 20;
    EXPECT_EQ(z.re[62], 0x0ABC);
    EXPECT_EQ(z.re[61], 0xD000);
}

TEST(Shifts, TreatTheRealPartAsAMagnitude) {
    // -5 >> 1 shifts the magnitude 5 to 2 and keeps the sign.
    BigNum a = BigNum(-5) >> 1;
    EXPECT_EQ(a.re[0], 2);
    EXPECT_EQ(a.reSign, -1);
    BigNum b = BigNum(-3) << 2;
    EXPECT_EQ(b.re[0], 12);
    EXPECT_EQ(b.reSign, -1);
    BigNum x = plainDigits({0x1234, 0x8765, 0xF});
    // A negative count shifts the other way.
    EXPECT_TRUE(sameRecord(x >> -3, x << 3));
    EXPECT_TRUE(sameRecord(x << -3, x >> 3));
}

TEST(Shifts, InPlaceFormsEqualFreeOperators) {
    BigNum x = plainDigits({0x1234, 0x8765, 0xF}, -1);
    BigNum left = x << 37;
    BigNum right = x >> 5;
    BigNum y(x);
    y <<= 37;
    EXPECT_TRUE(sameRecord(y, left));
    y = x;
    y >>= 5;
    EXPECT_TRUE(sameRecord(y, right));
}

TEST(ShiftFailures, OperandUnchangedAndOnlyCopyResizeOrAssignmentValues) {
    for (int n : {37, -37}) {
        BigNum x = plainDigits({0x1234, 0x8765, 0xF}, -1);
        BigNum before(x);
        // A free shift may fail only in its copy (origin 6) or its resize (origin 7).
        for (const aError& e : errorsAtEachAllocation([&] { BigNum y = x << n; })) {
            EXPECT_EQ(e.kind, 1);
            EXPECT_TRUE(e.origin == 6 || e.origin == 7) << e;
        }
        EXPECT_TRUE(sameRecord(x, before));
        // In place: failures before the final assignment leave x as it was.
        for (long k = 1;; ++k) {
            BigNum y(x);
            aError e = errorWhenAllocationFails(k, [&] { y <<= n; });
            if (e.kind == 0) break;
            if (e.origin != 10) {
                EXPECT_TRUE(sameRecord(y, before)) << e;
            }
        }
    }
}

TEST(Negation, FlipsTheOperandAndReturnsACopy) {
    BigNum x = complexDigits(4, {5}, 4, {6});
    // Unary minus flips the operand's signs in place, then returns a copy in its own buffer. That
    // is why x ends up -5 - 6i and equals y.
    BigNum y = -x;
    EXPECT_EQ(x.reSign, -1);
    EXPECT_EQ(x.imSign, -1);
    EXPECT_TRUE(sameRecord(y, x));
    EXPECT_NE(y.re, x.re);
    EXPECT_EQ(errorWhenAllocationFails(1, [&] { BigNum z = -x; }), (aError{1, 6, 32}));
    // x went from -1 back to 1 by the second flip, and the failed copy did not undo it.
    EXPECT_EQ(x.reSign, 1);  // the flip happened before the copy failed
}

TEST(Parity, LooksAtTheLowestRealDigit) {
    // Only the lowest real digit is read: 65537 is {1, 1}, which is odd. The sign is ignored, so
    // -3 is odd.
    EXPECT_EQ(isEven(BigNum(0)), 1);
    EXPECT_EQ(isEven(BigNum(65537)), 0);
    EXPECT_EQ(isEven(BigNum(65538)), 1);
    EXPECT_EQ(isEven(BigNum(-3)), 0);
}

}  // namespace

// bitLength counts in an int: a left shift whose result would have more than
// INT_MAX bits fails like its resize, {1, 7, bytes}, before it allocates
// anything, and leaves the operand as it was.
TEST(ShiftFailures, ResultsPastAnIntOfBitsFailLikeStorage) {
    const struct {
        BigNum x;
        long long n;  // INT_MIN stands for a right shift by -2^31
    } cases[] = {{BigNum(1), INT_MAX}, {plainDigits({0xFFFF}), INT_MAX - 15}, {plainDigits({0, 0, 1}), INT_MAX - 32},
                 {BigNum(1), INT_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const BigNum before(c.x);
        // An unchanged allocation count shows that the failure came before any storage was taken.
        const long allocations = storage_faults::allocationsSoFar();
        try {
            BigNum y = c.n == INT_MIN ? c.x >> INT_MIN : c.x << static_cast<int>(c.n);
            ADD_FAILURE() << "no failure";
        } catch (const aError& e) {
            EXPECT_EQ(e.kind, 1);
            EXPECT_EQ(e.origin, 7);
            EXPECT_GT(e.bytes, 0);
        }
        EXPECT_EQ(storage_faults::allocationsSoFar(), allocations);
        EXPECT_TRUE(sameRecord(c.x, before));
    }
    // Exactly INT_MAX bits may still be made: such a shift goes on to copy its
    // operand (here the copy is made to fail, origin 6, so that nothing large
    // is allocated).
    const BigNum three(3);
    // 3 has 2 bits, so << INT_MAX - 2 gives exactly INT_MAX bits. That passes the limit, and the
    // first allocation, the copy, fails.
    EXPECT_EQ(errorWhenAllocationFails(1, [&] { BigNum y = three << (INT_MAX - 2); }), (aError{1, 6, 32}));
}
