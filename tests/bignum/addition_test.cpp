// Sums and differences: carries, the sign table with its tie rule (a zero
// result may carry sign -1), trimmed lengths, complex parts, in-place and
// postfix forms, and the state left by a storage failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/digit_views.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/fault_injection.h"

namespace {

// 65535 + 1 carries out of the only digit, so the sum's digits are {0, 1}. The length is a
// multiple of four digits, so the two-digit result has length 4.
TEST(Addition, CarriesIntoANewDigitAndPastTheAllocatedLength) {
    BigNum a = BigNum(65535) + BigNum(1);
    EXPECT_EQ(realDigits(a), padded({0, 1}, 4));
    EXPECT_EQ(a.reSign, 1);

    // Four digits of 65535 plus 1 carry into a fifth digit, and the length rounds up from 5 to 8.
    BigNum b = plainDigits({65535, 65535, 65535, 65535}) + BigNum(1);
    EXPECT_EQ(realDigits(b), padded({0, 0, 0, 0, 1}, 8));
}

TEST(Addition, BorrowRunsThroughZeroDigits) {
    // 65536^4 - 1 borrows through the four zero digits, which each become 65535. The top digit
    // becomes 0, and the result is trimmed back to 4 digits.
    BigNum d = plainDigits({0, 0, 0, 0, 1}) - BigNum(1);
    EXPECT_EQ(realDigits(d), padded({65535, 65535, 65535, 65535}, 4));
    EXPECT_EQ(d.reSign, 1);
}

// The magnitude is |a ± b|. The sign is the sign of the larger operand, negated when that operand
// is subtracted. On equal magnitudes the result is zero and keeps the first operand's sign: -5 + 5
// gives sign -1, and 5 + -5 gives sign 1.
TEST(Addition, SignTableAndTieRule) {
    const struct {
        int a, b;
        char op;
        double magnitude;
        int sign;
    } cases[] = {
        {3, 5, '-', 2, -1},   {5, 3, '-', 2, 1},    {-3, 5, '-', 8, -1}, {3, -5, '-', 8, 1},
        {-3, -5, '-', 2, 1},  {3, -5, '+', 2, -1},  {-3, 5, '+', 2, 1},  {-3, -5, '+', 8, -1},
        {5, 5, '-', 0, 1},    {-5, 5, '+', 0, -1},  {-5, -5, '-', 0, -1}, {5, -5, '+', 0, 1},
        {0, 0, '-', 0, 1},    {0, -7, '+', 7, -1},  {0, 7, '-', 7, -1},
    };
    for (const auto& c : cases) {
        // The operator is chosen per case, so one table covers both + and -.
        BigNum r = c.op == '+' ? BigNum(c.a) + BigNum(c.b) : BigNum(c.a) - BigNum(c.b);
        SCOPED_TRACE(std::to_string(c.a) + " " + c.op + " " + std::to_string(c.b));
        EXPECT_EQ(realDigits(r), padded({c.magnitude}, 4));
        EXPECT_EQ(r.reSign, c.sign);
        EXPECT_EQ(r.isComplex, 0);
        EXPECT_EQ(imagDigits(r), padded({}, 4));
        EXPECT_EQ(r.imSign, 1);
    }
}

TEST(Addition, ResultIsTrimmedToTheSignificantDigits) {
    // 64 real digits are allocated, and only digit 63 is non-zero. The sum keeps all 64 digits
    // because the top one is significant.
    BigNum longOne(64, 0, 4, 0);
    longOne.re[63] = 1;
    longOne.isComplex = 0;
    BigNum sum = BigNum(7) + longOne;
    EXPECT_EQ(sum.reLen, 64);
    EXPECT_EQ(sum.re[0], 7);
    EXPECT_EQ(sum.re[63], 1);

    longOne.re[63] = 0;
    longOne.re[4] = 1;
    // With only digit 4 set there are 5 significant digits, rounded up to 8. A zero difference
    // trims to the minimum of 4.
    EXPECT_EQ((BigNum(7) + longOne).reLen, 8);
    EXPECT_EQ((longOne - longOne).reLen, 4);
}

TEST(Addition, OperandsMayBeTheSameObject) {
    // x is -(40000 + 65536). Doubling gives 80000 = 65536 + 14464 in the low digit, carrying 1
    // into the next: 1 + 1 + 1 = 3. The operand keeps its exact length of 2.
    BigNum x = plainDigits({40000, 1}, -1);
    BigNum doubled = x + x;
    EXPECT_EQ(realDigits(doubled), padded({14464, 3}, 4));
    EXPECT_EQ(doubled.reSign, -1);
    EXPECT_EQ(realDigits(x), padded({40000, 1}, 2));

    x += x;
    EXPECT_EQ(realDigits(x), padded({14464, 3}, 4));
    // x - x is zero, and by the tie rule it keeps x's sign of -1.
    x -= x;
    EXPECT_EQ(realDigits(x), padded({}, 4));
    EXPECT_EQ(x.reSign, -1);
}

TEST(Addition, PostfixFormsReturnTheOldValue) {
    // BigNum(-1) holds magnitude 1 with sign -1. Adding 1 gives an equal-magnitude zero; reTop()
    // of -1 means no non-zero digit.
    BigNum x(-1);
    BigNum old = x++;
    EXPECT_EQ(old.re[0], 1);
    EXPECT_EQ(old.reSign, -1);
    EXPECT_EQ(x.reTop(), -1);
    EXPECT_EQ(x.reSign, -1);  // -1 + 1: equal magnitudes, the first sign wins
    // 0 - 1 has magnitude 1 and sign -1, so x is back at -1.
    old = x--;
    EXPECT_EQ(old.reTop(), -1);
    EXPECT_EQ(x.re[0], 1);
    EXPECT_EQ(x.reSign, -1);

    BigNum y(65535);
    y++;
    EXPECT_EQ(realDigits(y), padded({0, 1}, 4));
    y--;
    EXPECT_EQ(realDigits(y), padded({65535}, 4));
}

TEST(Addition, ComplexPartsFollowTheSameTable) {
    BigNum a("5+7i");
    BigNum b("2-7i");
    BigNum sum = a + b;
    EXPECT_EQ(realDigits(sum), padded({7}, 4));
    EXPECT_EQ(sum.imTop(), -1);
    EXPECT_EQ(sum.imSign, 1);  // tie: the first operand's imaginary sign
    EXPECT_EQ(sum.isComplex, 1);

    // -3 takes b's sign. The magnitude of -14 comes from adding 7 and 7, and it takes the negated
    // sign of the subtrahend.
    BigNum diff = b - a;  // (2 - 5) + (-7 - 7)i
    EXPECT_EQ(realDigits(diff), padded({3}, 4));
    EXPECT_EQ(diff.reSign, -1);
    EXPECT_EQ(imagDigits(diff), padded({14}, 4));
    EXPECT_EQ(diff.imSign, -1);
}

TEST(Addition, ImaginaryPartComparisonIsByMagnitudeAcrossLengths) {
    // a's imaginary part is 65536^5 across 12 digits, and b's is -65535 in 4 digits. Their sum is
    // 65536^5 - 65535: a low digit of 1 with four digits of 65535 above it. It takes a's positive
    // sign because a has the larger magnitude, even though b is the first operand.
    BigNum a = complexDigits(4, {}, 12, {0, 0, 0, 0, 0, 1});
    BigNum b = complexDigits(4, {}, 4, {65535});
    b.imSign = -1;
    BigNum r = b + a;
    EXPECT_EQ(imagDigits(r), padded({1, 65535, 65535, 65535, 65535}, 8));
    EXPECT_EQ(r.imSign, 1);
}

TEST(Addition, OneComplexOperandLendsItsImaginaryPart) {
    BigNum z("1+2i");
    BigNum three(3);
    const struct {
        const char* name;
        BigNum r;
        int imSign;
    } cases[] = {{"z + 3", z + three, 1}, {"3 + z", three + z, 1}, {"z - 3", z - three, 1}, {"3 - z", three - z, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.r.isComplex, 1);
        EXPECT_EQ(imagDigits(c.r), padded({2}, 4));
        EXPECT_EQ(c.r.imSign, c.imSign);
    }
    BigNum plain = BigNum(3) + BigNum(4);
    EXPECT_EQ(plain.isComplex, 0);
    EXPECT_EQ(imagDigits(plain), padded({}, 4));
}

TEST(AdditionFailures, OperandsUnchangedAndStandardZeroPartRaisesOriginOne) {
    BigNum a = plainDigits({1, 2, 3, 4, 5}, -1);
    BigNum b = plainDigits({9, 9}, 1);
    BigNum aBefore(a), bBefore(b);
    // Each allocation in the subtraction is made to fail in turn. Every failure must be kind 1
    // from origins 1, 3, 6 or 7, and both operands must stay exactly as they were.
    std::vector<aError> errors = errorsAtEachAllocation([&] { BigNum r = a - b; });
    EXPECT_NE(std::find(errors.begin(), errors.end(), aError{1, 1, 32}), errors.end());
    for (const aError& e : errors) {
        EXPECT_EQ(e.kind, 1);
        EXPECT_TRUE(e.origin == 1 || e.origin == 3 || e.origin == 6 || e.origin == 7) << e;
    }
    EXPECT_TRUE(sameRecord(a, aBefore));
    EXPECT_TRUE(sameRecord(b, bBefore));
}

TEST(AdditionFailures, InPlaceAndPostfixFormsChangeTheTargetOnlyByAssignment) {
    // Four digits of 65535, so += 1 and ++ must grow the target.
    BigNum start = plainDigits({65535, 65535, 65535, 65535}, 1);
    const std::function<void(BigNum&)> forms[] = {
        [](BigNum& x) { x += BigNum(1); }, [](BigNum& x) { x -= x; }, [](BigNum& x) { x++; },
        [](BigNum& x) { x--; }};
    for (const auto& form : forms) {
        // Allocation k fails, for k = 1, 2, … until a run finishes without error (kind 0). Only a
        // failure in the final assignment (origin 10) may leave the target changed.
        for (long k = 1;; ++k) {
            BigNum x(start);
            aError e = errorWhenAllocationFails(k, [&] { form(x); });
            if (e.kind == 0) break;
            if (e.origin != 10) {
                EXPECT_TRUE(sameRecord(x, start)) << "allocation " << k << " " << e;
            }
        }
    }
}

}  // namespace
