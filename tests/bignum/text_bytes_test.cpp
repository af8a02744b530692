// Hexadecimal text in every sign and complex form, its errors, the hex writer,
// and the byte form in both directions.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/digit_views.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/fault_injection.h"

namespace {

// Text is read from its last character: "1A2B3C" gives a low digit of 0x2B3C and then 0x1A. A '+'
// after '-' turns the sign back to +1, as in "-+5". A bare "i" means an imaginary part of 1, and
// the empty text gives zero. Every form, real ones included, comes out marked complex.
TEST(HexText, RealAndComplexForms) {
    const struct {
        const char* text;
        std::vector<double> re;
        int reSign;
        std::vector<double> im;
        int imSign;
    } cases[] = {
        {"1A2B3C", padded({0x2B3C, 0x1A}, 4), 1, padded({}, 4), 1},
        {"abcd", padded({0xABCD}, 4), 1, padded({}, 4), 1},
        {"ABCD", padded({0xABCD}, 4), 1, padded({}, 4), 1},
        {"-FFFF", padded({65535}, 4), -1, padded({}, 4), 1},
        {"-+5", padded({5}, 4), 1, padded({}, 4), 1},
        {"+5", padded({5}, 4), 1, padded({}, 4), 1},
        {"", padded({}, 4), 1, padded({}, 4), 1},
        {"0123456789abcdef", padded({0xcdef, 0x89ab, 0x4567, 0x0123}, 4), 1, padded({}, 4), 1},
        {"10123456789abcdef", padded({0xcdef, 0x89ab, 0x4567, 0x0123, 1}, 8), 1, padded({}, 4), 1},
        {"1+2i", padded({1}, 4), 1, padded({2}, 4), 1},
        {"3-i", padded({3}, 4), 1, padded({1}, 4), -1},
        {"i", padded({}, 4), 1, padded({1}, 4), 1},
        {"-i", padded({}, 4), 1, padded({1}, 4), -1},
        {"-2i", padded({}, 4), 1, padded({2}, 4), -1},
        {"5i", padded({}, 4), 1, padded({5}, 4), 1},
        {"-1+2i", padded({1}, 4), -1, padded({2}, 4), 1},
        {"-1-2i", padded({1}, 4), -1, padded({2}, 4), -1},
        {"+1-i", padded({1}, 4), 1, padded({1}, 4), -1},
        {"1+i", padded({1}, 4), 1, padded({1}, 4), 1},
        {"-+3+4i", padded({3}, 4), 1, padded({4}, 4), 1},
        {"12345+ABCDEi", padded({0x2345, 1}, 4), 1, padded({0xBCDE, 0xA}, 4), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        BigNum x(c.text);
        EXPECT_EQ(realDigits(x), c.re);
        EXPECT_EQ(x.reSign, c.reSign);
        EXPECT_EQ(imagDigits(x), c.im);
        EXPECT_EQ(x.imSign, c.imSign);
        EXPECT_EQ(x.isComplex, 1);
    }
}

TEST(HexText, NonHexadecimalCharactersRaiseKindFive) {
    // Each text has a character that fits nowhere in the sign, digit and 'i' order: spaces, a "0x"
    // prefix, "+-", an imaginary part first, 'j', 'G', or a capital 'I'.
    for (const char* text : {"+-5", "12G4", "--5", "0x12", " 12", "12 ", "1 + 2i", "2i-3", "1+2" /* no i: '+' is no digit */, "1+2j", "1+Gi",
                             "G+2i", "I"}) {
        SCOPED_TRACE(text);
        // No storage failure is injected: whatever was obtained is released.
        EXPECT_EQ(errorWhenAllocationFails(0, [&] { BigNum x(text); }), (aError{5, 5, 0}));
    }
}

TEST(HexText, TextsLongerThanAKeyAreRead) {
    std::string text(2001, '0');
    text[0] = '7';
    text[2000] = 'f';
    // 2001 characters need 501 digits. The first character is the single character of digit 500,
    // and the last character is digit 0.
    BigNum x(text.c_str());
    EXPECT_EQ(x.reLen, roundUp4(501));
    EXPECT_EQ(x.re[0], 0xF);
    EXPECT_EQ(x.re[500], 7);
    EXPECT_EQ(x.reTop(), 500);
}

TEST(HexText, StorageFailureReportsTheDigitsOfEachPart) {
    // 17 characters need 5 digits, rounded to 8 (64 bytes); "2" needs 4 digits.
    EXPECT_EQ(errorsAtEachAllocation([] { BigNum x("10123456789abcdef-2i"); }),
              (std::vector<aError>{{1, 5, 64}, {1, 5, 32}}));
}

TEST(HexWriter, FourUpperCaseCharactersPerDigitFromTheTop) {
    const struct {
        BigNum x;
        std::string hex;
    } cases[] = {
        {BigNum(26), "001A"},
        {BigNum(65536), "00010000"},
        {BigNum(0), ""},
        {BigNum(-0xABCDEF), "00ABCDEF"},
        {complexDigits(12, {0xBEEF, 0xDEAD}, 4, {7}), "DEADBEEF"},
    };
    for (const auto& c : cases) {
        // The buffer has room for four characters per digit up to reTop plus a terminator, and one
        // '#' beyond that. A writer that strays past the terminator changes the last '#'.
        std::string out(4 * (c.x.reTop() + 1) + 2, '#');
        // The writer is expected to leave out the sign and the imaginary part: -0xABCDEF gives
        // "00ABCDEF", and the complex case gives only the real "DEADBEEF".
        c.x.toHex(out.data());
        EXPECT_EQ(std::string(out.c_str()), c.hex);
        EXPECT_EQ(out.back(), '#') << "wrote past 4 * (reTop() + 1) + 1 characters";
    }
}

TEST(HexWriter, ReadingTheTextBackGivesTheSameDigits) {
    BigNum x = plainDigits({0x0001, 0xF00D, 0, 0x00A0, 0x0B00});
    std::string out(4 * 5 + 1, '\0');
    // Leading zeros of each digit are written too, so the 20 characters read back into the same
    // five digits. Both sides are normalized because the reader rounds the length to 8 while
    // plainDigits kept 5.
    x.toHex(out.data());
    BigNum back(out.c_str());
    back.normalize();
    x.normalize();
    EXPECT_TRUE(sameRecord(back, x));
}

// Only the low eight bits choose the character, and values 16 to 255 give a space. So 266 and -246
// both reduce to 10 and give 'A', while -1 reduces to 255 and gives a space.
TEST(HexWriter, DigitCharacterUsesTheLowEightBits) {
    const struct {
        int v;
        char c;
    } cases[] = {{0, '0'}, {9, '9'}, {10, 'A'}, {15, 'F'}, {16, ' '}, {255, ' '},
                 {-1, ' '}, {256, '0'}, {266, 'A'}, {-246, 'A'}};
    for (const auto& c : cases) EXPECT_EQ(hexDigitChar(c.v), c.c) << c.v;
}

// Each allocated digit is written as two bytes, low byte first, and the count returned is 2 *
// (reTop + 1). So -0x10000, with reTop 1, returns 4 even though its top byte is 0, and zero
// returns 0 while still writing 8 zero bytes.
TEST(ByteForm, WritesEveryAllocatedDigitAndReturnsSignificantBytes) {
    const struct {
        BigNum x;
        std::vector<unsigned char> bytes;
        int significant;
    } cases[] = {
        {BigNum(258), {2, 1, 0, 0, 0, 0, 0, 0}, 2},
        {BigNum(0), {0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {BigNum(-0x10000), {0, 0, 1, 0, 0, 0, 0, 0}, 4},
        {plainDigits({0x4241, 0x43, 0, 0, 0xFF}), {0x41, 0x42, 0x43, 0, 0, 0, 0, 0, 0xFF, 0}, 10},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> out(c.bytes.size() + 1, 0xEE);
        EXPECT_EQ(c.x.toBytes(out.data()), c.significant);
        EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end() - 1), c.bytes);
        EXPECT_EQ(out.back(), 0xEE) << "wrote past 2 * reLen bytes";
    }
}

TEST(ByteForm, WordsReadFromBytesLowByteFirst) {
    const unsigned char bytes[4] = {0x41, 0x42, 0x43, 0x00};  // "ABC" and one padding zero
    uint16_t words[2];
    // Byte 2i is the low half of word i, so {0x41, 0x42} becomes 0x4241.
    for (int i = 0; i < 2; ++i) words[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    BigNum x(words, 2);
    EXPECT_EQ(realDigits(x), std::vector<double>({0x4241, 0x0043}));
    EXPECT_EQ(x.reLen, 2);
}

}  // namespace
