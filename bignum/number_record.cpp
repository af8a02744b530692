// Construction, copying, destruction and length bookkeeping of BigNum.
// Each constructor builds its arrays in owning holders and hands them to the
// fields only when every allocation has succeeded, so a constructor that throws
// leaves nothing behind.

#include <algorithm>
#include <climits>

#include "bignum/bignum.h"
#include "bignum/digit_loops.h"
#include "bignum/part_storage.h"
#include "bignum/storage.h"

namespace {
// A digit array copied with its exact length; a length of 0 gives no array.
DigitArray copyOf(const double* digits, int length, int origin) {
    DigitArray a(length, origin, digitBytes(length));
    std::copy_n(digits, length, a.data());
    return a;
}

DigitArray filledDigits(int count, int fill, int origin, int failureBytes) {
    DigitArray a(count, origin, failureBytes);
    std::fill_n(a.data(), a.size(), static_cast<double>(static_cast<uint16_t>(fill)));
    return a;
}
}  // namespace

int roundUp4(int n) {
    // Truncating division, so 0 and -1..-3 also give 4. Lengths beyond the int
    // range become INT_MAX, which no allocation accepts.
    long long rounded = (static_cast<long long>(n) - 1) / 4 * 4 + 4;
    return static_cast<int>(std::min<long long>(rounded, INT_MAX));
}

BigNum::BigNum() : re(nullptr), reLen(0), im(nullptr), imLen(0), reSign(1), imSign(1), isComplex(0) {
    DigitArray real = zeroDigits(4, error_origin::DefaultConstructor, 32);
    DigitArray imag = zeroDigits(4, error_origin::DefaultConstructor, 32);
    real.moveInto(re, reLen);
    imag.moveInto(im, imLen);
}

BigNum::BigNum(int v) : re(nullptr), reLen(0), im(nullptr), imLen(0), reSign(v < 0 ? -1 : 1), imSign(1), isComplex(0) {
    unsigned m = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    DigitArray real = zeroDigits(4, error_origin::IntConstructor, 32);
    real.data()[0] = m & 0xFFFF;
    real.data()[1] = m >> 16;
    DigitArray imag = zeroDigits(4, error_origin::IntConstructor, 32);
    real.moveInto(re, reLen);
    imag.moveInto(im, imLen);
}

BigNum::BigNum(int reLength, int reFill, int imLength, int imFill)
    : re(nullptr), reLen(0), im(nullptr), imLen(0), reSign(1), imSign(1), isComplex(1) {
    DigitArray real = filledDigits(roundUp4(reLength), reFill, error_origin::WorkNumber, 0);
    DigitArray imag = filledDigits(roundUp4(imLength), imFill, error_origin::WorkNumber, 0);
    real.moveInto(re, reLen);
    imag.moveInto(im, imLen);
}

BigNum::BigNum(const uint16_t* words, int count)
    : re(nullptr), reLen(0), im(nullptr), imLen(0), reSign(1), imSign(1), isComplex(0) {
    DigitArray real(count, error_origin::WordsOrText, digitBytes(count));
    std::copy_n(words, real.size(), real.data());
    DigitArray imag = zeroDigits(4, error_origin::DefaultConstructor, 32);
    real.moveInto(re, reLen);
    imag.moveInto(im, imLen);
}

BigNum::BigNum(const BigNum& other)
    : re(nullptr), reLen(0), im(nullptr), imLen(0), reSign(other.reSign), imSign(other.imSign),
      isComplex(other.isComplex) {
    DigitArray real = copyOf(other.re, other.reLen, error_origin::Copy);
    DigitArray imag = copyOf(other.im, other.imLen, error_origin::Copy);
    real.moveInto(re, reLen);
    imag.moveInto(im, imLen);
}

BigNum& BigNum::operator=(const BigNum& other) {
    if (this == &other) return *this;
    reSign = other.reSign;
    imSign = other.imSign;
    isComplex = other.isComplex;
    // Each part is released before its copy is made: a failure on the real part
    // leaves it empty and the imaginary part as it was; a failure on the
    // imaginary part leaves the new real part and an empty imaginary part.
    DigitArray().moveInto(re, reLen);
    copyOf(other.re, other.reLen, error_origin::Assignment).moveInto(re, reLen);
    DigitArray().moveInto(im, imLen);
    copyOf(other.im, other.imLen, error_origin::Assignment).moveInto(im, imLen);
    return *this;
}

BigNum::~BigNum() {
    releaseDigits(re);
    releaseDigits(im);
}

int BigNum::reTop() const { return topIndex(re, reLen); }

int BigNum::imTop() const { return topIndex(im, imLen); }

int BigNum::bitLength() const {
    int top = reTop();
    if (top < 0) return 0;
    // A top digit that truncates to 0 still counts as one bit.
    int64_t v = digitValue(re[top]);
    int bits = 1;
    while ((v >>= 1) > 0) ++bits;
    return 16 * top + bits;
}

int BigNum::resize(int reLength, int imLength) {
    int newReLen = roundUp4(reLength);
    int newImLen = roundUp4(imLength);
    isComplex = 1;
    if (newReLen == reLen && newImLen == imLen) return 0;
    // Both new arrays are obtained before either part changes, so a failure
    // leaves the digits as they were.
    DigitArray real, imag;
    if (newReLen != reLen) real = resizedCopy(re, reLen, newReLen, error_origin::Resize);
    if (newImLen != imLen) imag = resizedCopy(im, imLen, newImLen, error_origin::Resize);
    int lostParts = (reTop() >= newReLen ? 1 : 0) + (imTop() >= newImLen ? 1 : 0);
    if (newReLen != reLen) real.moveInto(re, reLen);
    if (newImLen != imLen) imag.moveInto(im, imLen);
    return lostParts;
}

int BigNum::trim() { return resize(reTop() + 1, imTop() + 1); }

void BigNum::normalize() {
    int newReLen = reTop() / 4 * 4 + 4;
    // As in resize, everything is obtained first: on failure nothing changes.
    DigitArray real;
    if (newReLen != reLen) real = resizedCopy(re, reLen, newReLen, error_origin::Resize);
    DigitArray imag;
    if (isComplex == 1) imag = zeroDigits(4, error_origin::IntConstructor, 32);
    if (newReLen != reLen) real.moveInto(re, reLen);
    if (isComplex == 1) {
        imag.moveInto(im, imLen);
        imSign = 1;
        isComplex = 0;
    }
}
