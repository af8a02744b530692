// The schoolbook product: exact column values at the 2^32 - 1 limit, the
// untrimmed real result, signs of zero products, complex combinations, and
// storage failures.

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/gmp_support.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/digit_views.h"
#include "tests/support/fault_injection.h"

namespace {

TEST(SchoolbookProduct, ColumnValuesUpToTwoToThe32MinusOneAreExact) {
    const struct {
        BigNum a;
        std::vector<double> low;
    } cases[] = {
        {plainDigits({65535}), {1, 65534}},
        {plainDigits({65535, 65535}), {1, 0, 65534, 65535}},
        {plainDigits({65535, 65535, 65535}), {1, 0, 0, 65534, 65535, 65535}},
    };
    for (const auto& c : cases) {
        // 65535 squared is 4294836225, which is 0xFFFE0001, so the low digits are {1, 65534}.
        // Longer runs of 65535 add zeros and 65535s between them.
        BigNum p = c.a * c.a;  // the same object as both operands
        std::vector<double> digits = realDigits(p);
        EXPECT_EQ(std::vector<double>(digits.begin(), digits.begin() + c.low.size()), c.low);
        // reTop + 1 equals the number of listed digits, so the last listed digit is the highest
        // non-zero one.
        EXPECT_EQ(p.reTop() + 1, static_cast<int>(c.low.size()));
    }
}

TEST(SchoolbookProduct, RealResultKeepsItsFullAllocatedLength) {
    BigNum a(64, 0, 4, 0), b(64, 0, 4, 0);
    a.isComplex = b.isComplex = 0;
    a.re[0] = 3;
    b.re[1] = 5;
    BigNum p = a * b;
    // 64 + 64 = 128 is more than 4 + 4, plus 1 gives 129, and rounding up gives 132. The only
    // non-zero column is 3 * 5 = 15 at index 0 + 1.
    EXPECT_EQ(p.reLen, 132);  // max(64 + 64, 4 + 4) + 1, rounded up
    EXPECT_EQ(realDigits(p), padded({0, 15}, 132));
    EXPECT_EQ(imagDigits(p), padded({}, 4));
    EXPECT_EQ(p.imSign, 1);
    EXPECT_EQ(p.isComplex, 0);

    // Short operands: the imaginary lengths take part in the real length.
    EXPECT_EQ((BigNum(2) * BigNum(3)).reLen, 12);
    EXPECT_EQ((plainDigits({2}) * plainDigits({3})).reLen, 12);  // max(1 + 1, 4 + 4) + 1
}

// The sign is the product of the operand signs even when the magnitude is zero, so 0 * -3 keeps
// -1. Only 0 * 0, with both signs +1, gives +1.
TEST(SchoolbookProduct, RealSignIsTheProductOfSignsEvenForZero) {
    const struct {
        int a, b;
        double magnitude;
        int sign;
    } cases[] = {{0, -3, 0, -1}, {-3, -3, 9, 1}, {-3, 0, 0, -1}, {-2, 5, 10, -1}, {0, 0, 0, 1}};
    for (const auto& c : cases) {
        BigNum p = BigNum(c.a) * BigNum(c.b);
        // A zero product has reTop -1 and counts as magnitude 0 without reading a digit.
        EXPECT_EQ(p.reTop() < 0 ? 0 : p.re[0], c.magnitude) << c.a << " * " << c.b;
        EXPECT_EQ(p.reSign, c.sign) << c.a << " * " << c.b;
    }
}

// For example, (2 + 3i)(4 + 5i) = 8 - 15 + (10 + 12)i = -7 + 22i. Every result here, even the real
// 2 from (1 + i)(1 - i), stays marked complex with both parts trimmed to 4 digits.
TEST(SchoolbookProduct, ComplexProducts) {
    const struct {
        const char *a, *b;
        int re, im;
    } cases[] = {
        {"2+3i", "4+5i", -7, 22}, {"i", "i", -1, 0},    {"1+i", "1-i", 2, 0},   {"3", "4+5i", 12, 15},
        {"4+5i", "3", 12, 15},      {"-2-3i", "4-5i", -23, -2}, {"-i", "5", 0, -5}, {"-7", "-i", 0, 7},
        {"2-3i", "-4+5i", 7, 22},   {"-2+3i", "-4-5i", 23, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " * " + c.b);
        BigNum p = BigNum(c.a) * BigNum(c.b);
        EXPECT_EQ(toMpz(p), c.re);
        EXPECT_EQ(imagToMpz(p), c.im);
        EXPECT_EQ(p.isComplex, 1);
        EXPECT_EQ(p.reLen, 4);  // trimmed
        EXPECT_EQ(p.imLen, 4);
    }
}

TEST(SchoolbookProduct, OneComplexOperandWithAPlainOne) {
    BigNum three(3);
    BigNum z("4+5i");
    for (const BigNum& p : {three * z, z * three}) {
        EXPECT_EQ(toMpz(p), 12);
        EXPECT_EQ(imagToMpz(p), 15);
        EXPECT_EQ(p.isComplex, 1);
    }
}

TEST(SchoolbookProduct, ZeroImaginaryPartOfAComplexProductHasSignPlus) {
    BigNum p = BigNum("1+i") * BigNum("1-i");
    EXPECT_EQ(p.imTop(), -1);
    EXPECT_EQ(p.imSign, 1);
}

TEST(SchoolbookProductFailures, RealProductRaisesSizedOrStandardZeroValues) {
    BigNum a = plainDigits({1, 2, 3}, -1), b = plainDigits({4, 5});
    BigNum aBefore(a), bBefore(b);
    // Every allocation failure of the real product must raise one of the two triples, and at least
    // one of them is {1, 1, 32}. Neither operand may change.
    std::vector<aError> errors = errorsAtEachAllocation([&] { BigNum p = a * b; });
    EXPECT_NE(std::find(errors.begin(), errors.end(), aError{1, 1, 32}), errors.end());
    for (const aError& e : errors) EXPECT_TRUE(e == (aError{1, 3, 0}) || e == (aError{1, 1, 32})) << e;
    EXPECT_TRUE(sameRecord(a, aBefore));
    EXPECT_TRUE(sameRecord(b, bBefore));
}

TEST(SchoolbookProductFailures, ComplexProductLeavesOperandsUnchanged) {
    BigNum a("-12345+6789i"), b("ABCDEF-1i");
    BigNum aBefore(a), bBefore(b);
    std::vector<aError> errors = errorsAtEachAllocation([&] { BigNum p = a * b; });
    // The complex product makes more than six allocations. Each failure raises an error of kind 1
    // and leaves both operands as they were.
    EXPECT_GT(errors.size(), 6u);
    for (const aError& e : errors) EXPECT_EQ(e.kind, 1) << e;
    EXPECT_TRUE(sameRecord(a, aBefore));
    EXPECT_TRUE(sameRecord(b, bBefore));
}

}  // namespace
