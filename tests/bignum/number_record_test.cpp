// The number record: construction, copying, length bookkeeping, bit length,
// and the failure record with the state each failing operation leaves.

#include <gtest/gtest.h>

#include <climits>

#include "bignum/storage.h"
#include "tests/support/digit_views.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/fault_injection.h"

namespace {

// Zero as the record holds it: four zero digits in each part, both signs +1, not marked complex,
// with bitLength 0 and reTop -1 showing that no real digit is non-zero.
void expectPlainZero(const BigNum& x) {
    EXPECT_EQ(realDigits(x), padded({}, 4));
    EXPECT_EQ(imagDigits(x), padded({}, 4));
    EXPECT_EQ(x.reSign, 1);
    EXPECT_EQ(x.imSign, 1);
    EXPECT_EQ(x.isComplex, 0);
    EXPECT_EQ(x.bitLength(), 0);
    EXPECT_EQ(x.reTop(), -1);
}

// As the name says, the rounding truncates toward zero. Positive n rise to the next multiple of
// four, so 5 gives 8 and 8 stays 8. The expected values for 0, -1 and -2 are 4, and for -3 to -5
// they are 0. 2^29 - 1 reaches 2^29, and INT_MAX is expected back unchanged instead of wrapping.
TEST(NumberRecord, RoundUp4TruncatesTowardZero) {
    const struct {
        int n, expected;
    } cases[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}, {0, 4}, {-1, 4}, {-2, 4}, {-3, 0}, {-4, 0}, {-5, 0}, {-8, -4},
                 {(1 << 29) - 1, 1 << 29}, {INT_MAX, INT_MAX}};
    for (const auto& c : cases) EXPECT_EQ(roundUp4(c.n), c.expected) << "n = " << c.n;
}

TEST(NumberRecord, DefaultAndZeroArePlainZero) {
    // The default record and the one built from the int 0 must match field for field.
    expectPlainZero(BigNum());
    expectPlainZero(BigNum(0));
}

// The sign is kept apart and the magnitude is split into a low and a high 16-bit digit. For
// example, 70000 = 1 * 65536 + 4464 gives {4464, 1}, and 2147483647 = 32767 * 65536 + 65535 gives
// {65535, 32767}.
TEST(NumberRecord, IntConstructorSplitsMagnitudeIntoTwoDigits) {
    const struct {
        int v;
        double low, high;
        int sign;
    } cases[] = {{-70000, 4464, 1, -1}, {65535, 65535, 0, 1}, {65536, 0, 1, 1},
                 {2147483647, 65535, 32767, 1}, {-2147483647, 65535, 32767, -1}};
    for (const auto& c : cases) {
        BigNum x(c.v);
        EXPECT_EQ(realDigits(x), padded({c.low, c.high}, 4)) << c.v;
        EXPECT_EQ(x.reSign, c.sign) << c.v;
        EXPECT_EQ(x.isComplex, 0);
        EXPECT_EQ(imagDigits(x), padded({}, 4));
    }
}

// The arguments are the real length and fill, then the imaginary length and fill. Each length is
// rounded up to a multiple of four (5 gives 8, and 0 and 1 give 4), and a record built this way is
// marked complex.
TEST(NumberRecord, SizedConstructorRoundsLengthsAndFillsSixteenBitValues) {
    BigNum a(5, 0, 1, 0);
    EXPECT_EQ(a.reLen, 8);
    EXPECT_EQ(a.imLen, 4);
    EXPECT_EQ(a.isComplex, 1);
    EXPECT_EQ(realDigits(a), padded({}, 8));
    BigNum b(0, 0x1ABCD, 0, -1);  // fills taken as unsigned 16-bit values
    // 0x1ABCD keeps only its low 16 bits, 0xABCD. In the next line -1 becomes 65535, and neither
    // fill changes a sign.
    EXPECT_EQ(realDigits(b), std::vector<double>(4, 0xABCD));
    EXPECT_EQ(imagDigits(b), std::vector<double>(4, 65535));
    EXPECT_EQ(b.reSign, 1);
    EXPECT_EQ(b.imSign, 1);
}

// plainDigits leaves reLen at the exact count of 5. normalize then rounds it to 8 when the fifth
// digit is non-zero.
TEST(NumberRecord, WordsConstructorKeepsExactLengthUntilNormalized) {
    BigNum topSet = plainDigits({1, 2, 3, 4, 5});
    EXPECT_EQ(topSet.reLen, 5);
    EXPECT_EQ(topSet.isComplex, 0);
    EXPECT_EQ(imagDigits(topSet), padded({}, 4));
    topSet.normalize();
    EXPECT_EQ(realDigits(topSet), padded({1, 2, 3, 4, 5}, 8));

    // With a zero top digit only four significant digits remain, so normalize shrinks the part to
    // exactly 4.
    BigNum topZero = plainDigits({1, 2, 3, 4, 0});
    topZero.normalize();
    EXPECT_EQ(realDigits(topZero), padded({1, 2, 3, 4}, 4));
}

// A words constructor given no words allocates nothing. reTop and bitLength still answer -1 and 0,
// a copy stays without an array, and normalize builds the usual four zero digits.
TEST(NumberRecord, WordsConstructorWithNoWordsHasNoRealArray) {
    BigNum x(static_cast<const uint16_t*>(nullptr), 0);
    EXPECT_EQ(x.reLen, 0);
    EXPECT_EQ(x.re, nullptr);
    EXPECT_EQ(x.reTop(), -1);
    EXPECT_EQ(x.bitLength(), 0);
    BigNum copy(x);
    EXPECT_EQ(copy.re, nullptr);
    x.normalize();
    EXPECT_EQ(realDigits(x), padded({}, 4));
}

TEST(NumberRecord, CopiesAreDeepAndKeepExactLengths) {
    BigNum original = plainDigits({7, 8, 9, 10, 11}, -1);
    original.isComplex = 1;
    // The copy gets its own real array, so writing copy.re[0] must leave the original's 7 in
    // place.
    BigNum copy(original);
    EXPECT_TRUE(sameRecord(copy, original));
    EXPECT_NE(copy.re, original.re);
    copy.re[0] = 99;
    EXPECT_EQ(original.re[0], 7);

    BigNum target(123456);
    // Assignment returns the target itself, replaces its 123456, and gives it a separate imaginary
    // array.
    BigNum& result = (target = original);
    EXPECT_EQ(&result, &target);
    EXPECT_TRUE(sameRecord(target, original));
    EXPECT_NE(target.im, original.im);
}

TEST(NumberRecord, SelfAssignmentLeavesValueUnchanged) {
    BigNum x = complexDigits(9, {1, 2, 3}, 5, {4, 5});
    BigNum before(x);
    const double* oldRe = x.re;
    BigNum& self = x;
    // Assigning through a reference to itself must keep the same real array, not free it and copy
    // from freed memory.
    x = self;
    EXPECT_TRUE(sameRecord(x, before));
    EXPECT_EQ(x.re, oldRe);
}

TEST(NumberRecord, CopyAndAssignmentOfAnEmptyImaginaryPartGiveNoArray) {
    // An imaginary part of length 0 is left behind by a failed assignment.
    BigNum source(42);
    BigNum seven(7);
    {
        // The second allocation of this assignment fails. As the later failure tests show, that is
        // the imaginary part, so the real part of 7 is already copied and imLen is left at 0.
        InjectedFault fault(2);
        EXPECT_THROW(source = seven, aError);
    }
    ASSERT_EQ(source.imLen, 0);
    // Copying or assigning from a record with imLen 0 must give imLen 0 and no array, not an
    // allocation of zero digits.
    BigNum copy(source);
    EXPECT_EQ(copy.imLen, 0);
    EXPECT_EQ(copy.im, nullptr);
    BigNum target(5);
    target = source;
    EXPECT_EQ(target.imLen, 0);
    EXPECT_EQ(target.im, nullptr);
    EXPECT_EQ(target.re[0], 7.0);
}

// The count is 16 bits per digit below the top non-zero real digit plus the bit length of that
// digit. So {0, 0, 1} gives 2 * 16 + 1 = 33 and 32768 at index 3 gives 48 + 16 = 64. The sign is
// ignored, and a zero real part gives 0 even when the imaginary part is not zero.
TEST(NumberRecord, BitLengthCountsBitsOfTheTopRealDigit) {
    const struct {
        BigNum x;
        int bits;
    } cases[] = {{plainDigits({0, 0, 1}), 33}, {plainDigits({65535}), 16}, {plainDigits({1}), 1},
                 {plainDigits({3, 0, 0, 0}), 2}, {plainDigits({0, 0, 0, 32768}), 64},
                 {plainDigits({5}, -1), 3}, {complexDigits(4, {}, 4, {1}), 0}};
    for (const auto& c : cases) EXPECT_EQ(c.x.bitLength(), c.bits);
}

TEST(NumberRecord, TopIndexFindsHighestNonZeroDigitAtAnyPosition) {
    // Length 13 exercises both the four-digit steps and the single steps.
    for (int top : {-1, 0, 1, 3, 4, 8, 9, 12}) {
        // Both parts are 13 digits, rounded to 16. top -1 leaves every digit zero, so both
        // searches must report -1.
        BigNum x(13, 0, 13, 0);
        x.re[0] = x.im[0] = 0;
        if (top >= 0) x.re[top] = x.im[top] = 1;
        EXPECT_EQ(x.reTop(), top);
        EXPECT_EQ(x.imTop(), top);
    }
}

// Each case starts from real {1, 0..0, 9} with the 9 at index 8 and imaginary {2, 0, 0, 0, 3},
// both 12 long. Lengths are rounded first: 5 becomes 8, which keeps the imaginary 3 at index 4 but
// cuts the real 9, so one part lost data. At 9/5, giving 12/8, nothing non-zero is cut, so 0 is
// returned.
TEST(NumberRecord, ResizeCountsPartsThatLostNonZeroDigits) {
    const struct {
        int reLength, imLength, lost;
        std::vector<double> re, im;
    } cases[] = {
        {4, 4, 2, padded({1}, 4), padded({2}, 4)},                 // both cut at a non-zero digit
        {4, 16, 1, padded({1}, 4), padded({2, 0, 0, 0, 3}, 16)},   // real cut, imaginary grown
        {5, 5, 1, padded({1}, 8), padded({2, 0, 0, 0, 3}, 8)},     // only zeros cut from the imaginary part
        {9, 5, 0, padded({1, 0, 0, 0, 0, 0, 0, 0, 9}, 12), padded({2, 0, 0, 0, 3}, 8)},
        {16, 9, 0, padded({1, 0, 0, 0, 0, 0, 0, 0, 9}, 16), padded({2, 0, 0, 0, 3}, 12)},
    };
    for (const auto& c : cases) {
        BigNum x = complexDigits(12, {1, 0, 0, 0, 0, 0, 0, 0, 9}, 12, {2, 0, 0, 0, 3});
        // Clearing the flag shows that resize itself marks the record complex, whatever the
        // lengths.
        x.isComplex = 0;
        EXPECT_EQ(x.resize(c.reLength, c.imLength), c.lost) << c.reLength << "/" << c.imLength;
        EXPECT_EQ(realDigits(x), c.re);
        EXPECT_EQ(imagDigits(x), c.im);
        EXPECT_EQ(x.isComplex, 1);
    }
}

TEST(NumberRecord, ResizeToCurrentLengthsOnlyMarksComplex) {
    BigNum x(-9);
    const double* oldRe = x.re;
    // 3 and 1 round to 4 and 4, which are the lengths the int constructor gave. The same real
    // array and sign remain, and only the complex mark changes.
    EXPECT_EQ(x.resize(3, 1), 0);
    EXPECT_EQ(x.isComplex, 1);
    EXPECT_EQ(x.re, oldRe);
    EXPECT_EQ(x.reSign, -1);
}

TEST(NumberRecord, TrimKeepsFewestGroupsOfFourAndMarksComplex) {
    // trim returns the same kind of count as resize. Here it is 0 because only zeros are cut: the
    // 7 at index 4 needs 8 digits, and the all-zero imaginary part drops to 4.
    BigNum x = complexDigits(12, {0, 0, 0, 0, 7}, 12, {});
    x.isComplex = 0;
    EXPECT_EQ(x.trim(), 0);
    EXPECT_EQ(realDigits(x), padded({0, 0, 0, 0, 7}, 8));
    EXPECT_EQ(imagDigits(x), padded({}, 4));
    EXPECT_EQ(x.isComplex, 1);
}

TEST(NumberRecord, NormalizeShortensRealPartAndDropsImaginaryPart) {
    BigNum x = complexDigits(12, {1, 0, 0, 0, 7}, 8, {5, 6});
    x.imSign = -1;
    x.reSign = -1;
    // normalize keeps the real sign, resets the imaginary part to four zeros with sign +1, and
    // clears the complex mark. The real part goes from 12 to 8 digits because its top non-zero
    // digit is at index 4.
    x.normalize();
    EXPECT_EQ(realDigits(x), padded({1, 0, 0, 0, 7}, 8));
    EXPECT_EQ(imagDigits(x), padded({}, 4));
    EXPECT_EQ(x.imSign, 1);
    EXPECT_EQ(x.reSign, -1);
    EXPECT_EQ(x.isComplex, 0);

    // An all-zero real part of 12 digits shrinks to the minimum of 4.
    BigNum zero(12, 0, 4, 0);
    zero.normalize();
    EXPECT_EQ(zero.reLen, 4);
}

TEST(NumberRecord, NormalizeGrowsAnUnroundedLengthWithZeros) {
    // Six digits are an unrounded length, so normalize grows them to 8 and fills the new digits
    // with zeros.
    BigNum x = plainDigits({1, 2, 3, 4, 5, 6});
    x.normalize();
    EXPECT_EQ(realDigits(x), padded({1, 2, 3, 4, 5, 6}, 8));
}

// Each operation with its 1st, 2nd, ... allocation failing, and the aError
// values that must come out, in order.
TEST(NumberRecordFailures, EachAllocationRaisesItsOwnValue) {
    // Expected triples end in a byte count of 8 per digit. The source's 8 real and 12 imaginary
    // digits give the copy's 64 and 96. resize(9, 5) rounds to 12 and 8, giving 96 and 64. The
    // text case needs 17 real characters, which is 5 digits rounded to 8 (64 bytes), then 4
    // imaginary digits (32 bytes).
    BigNum source = complexDigits(8, {1, 2, 3, 4, 5}, 12, {6});
    BigNum target;
    BigNum resizable(3);
    BigNum complex12 = complexDigits(12, {1, 0, 0, 0, 7}, 4, {1});
    const uint16_t words[5] = {1, 2, 3, 4, 5};
    const struct {
        const char* name;
        std::function<void()> op;
        std::function<void()> prepare;
        std::vector<aError> expected;
    } cases[] = {
        {"default", [] { BigNum x; }, [] {}, {{1, 1, 32}, {1, 1, 32}}},
        {"int", [] { BigNum x(-5); }, [] {}, {{1, 2, 32}, {1, 2, 32}}},
        {"sized", [] { BigNum x(5, 0, 9, 0); }, [] {}, {{1, 3, 0}, {1, 3, 0}}},
        {"words", [&] { BigNum x(words, 5); }, [] {}, {{1, 5, 40}, {1, 1, 32}}},
        {"text", [] { BigNum x("123456789ABCDEF01+2i"); }, [] {}, {{1, 5, 64}, {1, 5, 32}}},
        {"copy", [&] { BigNum x(source); }, [] {}, {{1, 6, 64}, {1, 6, 96}}},
        {"assignment", [&] { target = source; }, [&] { target = BigNum(); }, {{1, 10, 64}, {1, 10, 96}}},
        {"resize", [&] { resizable.resize(9, 5); }, [&] { resizable = BigNum(3); }, {{1, 7, 96}, {1, 7, 64}}},
        {"normalize", [&] { complex12.normalize(); },
         [&] { complex12 = complexDigits(12, {1, 0, 0, 0, 7}, 4, {1}); }, {{1, 7, 64}, {1, 2, 32}}},
    };
    // Each operation is run with its 1st, 2nd and later allocation failing in turn. prepare resets
    // the object that op changes before each run, so every run starts from the same state.
    for (const auto& c : cases) EXPECT_EQ(errorsAtEachAllocation(c.op, c.prepare), c.expected) << c.name;
}

TEST(NumberRecordFailures, RequestsOfTwoToThe29DigitsFailWithoutAllocating) {
    const int huge = 1 << 29;
    // errorWhenAllocationFails(0, ...) injects no failure, so these errors come from the size
    // limit before any allocation.
    EXPECT_EQ(errorWhenAllocationFails(0, [&] { BigNum x(huge, 0, 4, 0); }), (aError{1, 3, 0}));
    // huge - 3 rounds up to 2^29, the same as huge itself, so the imaginary request fails with the
    // same triple as the real one.
    EXPECT_EQ(errorWhenAllocationFails(0, [&] { BigNum x(4, 0, huge - 3, 0); }), (aError{1, 3, 0}));
    std::vector<uint16_t> none(1);
    EXPECT_EQ(errorWhenAllocationFails(0, [&] { BigNum x(none.data(), huge); }), (aError{1, 5, INT_MAX}));
    BigNum x(12345);
    BigNum before(x);
    // huge - 1 rounds to 2^29, and INT_MAX stays INT_MAX. Both requests fail with INT_MAX as the
    // third value.
    EXPECT_EQ(errorWhenAllocationFails(0, [&] { x.resize(4, huge - 1); }), (aError{1, 7, INT_MAX}));
    EXPECT_EQ(errorWhenAllocationFails(0, [&] { x.resize(INT_MAX, 4); }), (aError{1, 7, INT_MAX}));
    // The failed resizes still marked x complex, so the comparison expects that one change and
    // nothing else.
    before.isComplex = 1;
    EXPECT_TRUE(sameRecord(x, before));
}

TEST(NumberRecordFailures, AssignmentFailingOnRealPartEmptiesOnlyTheRealPart) {
    BigNum target = complexDigits(4, {9}, 8, {1, 2, 3, 4, 5});
    BigNum source = plainDigits({1, 2}, -1);
    {
        // The first allocation, for the real part, fails. reLen becomes 0 while the old five-digit
        // imaginary part stays.
        InjectedFault fault(1);
        EXPECT_THROW(target = source, aError);
    }
    EXPECT_EQ(target.reLen, 0);
    EXPECT_EQ(target.re, nullptr);
    EXPECT_EQ(imagDigits(target), padded({1, 2, 3, 4, 5}, 8));
    // The three int fields were already copied.
    EXPECT_EQ(target.reSign, -1);
    EXPECT_EQ(target.isComplex, 0);
    // Still a usable number.
    target = source;
    EXPECT_TRUE(sameRecord(target, source));
}

TEST(NumberRecordFailures, AssignmentFailingOnImaginaryPartKeepsNewRealPart) {
    BigNum target = complexDigits(4, {9}, 8, {1, 2, 3, 4, 5});
    BigNum source = plainDigits({1, 2, 3, 4, 5}, -1);
    {
        // The real part of five digits arrives first, and then the imaginary allocation fails and
        // leaves imLen 0 with no array.
        InjectedFault fault(2);
        EXPECT_THROW(target = source, aError);
    }
    EXPECT_EQ(realDigits(target), realDigits(source));
    EXPECT_EQ(target.imLen, 0);
    EXPECT_EQ(target.im, nullptr);
}

TEST(NumberRecordFailures, FailedResizeOrNormalizeLeavesDigitsUnchanged) {
    // Both parts change length, so each operation makes two allocations.
    for (long failing : {1L, 2L}) {
        // Real 16 to 4 and imaginary 8 to 4 both change length. So a failure at either allocation
        // must leave every digit, length and sign as before, and the same record is reused for
        // normalize.
        BigNum x = complexDigits(16, {1, 0, 0, 0, 0, 0, 0, 0, 9}, 8, {2, 0, 0, 0, 3});
        BigNum before(x);
        EXPECT_EQ(errorWhenAllocationFails(failing, [&] { x.resize(4, 4); }).kind, 1);
        EXPECT_TRUE(sameRecord(x, before)) << "resize, allocation " << failing;
        EXPECT_EQ(errorWhenAllocationFails(failing, [&] { x.normalize(); }).kind, 1);
        EXPECT_TRUE(sameRecord(x, before)) << "normalize, allocation " << failing;
    }
}

}  // namespace
