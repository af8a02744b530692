// Hexadecimal text to BigNum and back. Texts of any length are read; the
// split into real and imaginary texts works on views of the caller's text.

#include <algorithm>
#include <string_view>

#include "bignum/bignum.h"
#include "bignum/part_storage.h"
#include "bignum/storage.h"

namespace {
struct SplitText {
    std::string_view real;
    std::string_view imag;
    int reSign = 1;
    int imSign = 1;
};

// Skips the sign prefix: none, "-", "+" or "-+" (which means positive).
int takeSignPrefix(std::string_view& text) {
    int sign = 1;
    if (!text.empty() && text.front() == '-') {
        sign = -1;
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '+') {
        sign = 1;
        text.remove_prefix(1);
    }
    return sign;
}

// text up to (not including) its first occurrence of c, or all of it.
std::string_view before(std::string_view text, char c) { return text.substr(0, text.find(c)); }

// An empty coefficient of i stands for 1.
std::string_view coefficient(std::string_view digits) { return digits.empty() ? std::string_view("1") : digits; }

// Complex forms a+bi, a-bi, bi, i with an optional sign prefix that applies to
// both parts. The first '+' and the first '-' cut the text; the imaginary text
// runs from the last sign found to the next 'i', the next cut or the end.
SplitText splitComplex(std::string_view text) {
    SplitText s;
    s.reSign = s.imSign = takeSignPrefix(text);
    size_t plus = text.find('+');
    size_t minus = text.find('-');
    if (plus == std::string_view::npos && minus == std::string_view::npos) {
        s.real = "0";
        s.reSign = 1;
        s.imag = coefficient(before(text, 'i'));
        return s;
    }
    if (plus != std::string_view::npos) {
        s.imSign = 1;
        s.real = text.substr(0, plus);
        s.imag = coefficient(before(text.substr(plus + 1), 'i'));
    }
    if (minus != std::string_view::npos) {
        s.imSign = -1;
        s.real = text.substr(0, std::min(plus, minus));
        std::string_view rest = text.substr(minus + 1);
        if (plus != std::string_view::npos && plus > minus) rest = rest.substr(0, plus - minus - 1);
        s.imag = coefficient(before(rest, 'i'));
    }
    return s;
}

SplitText splitText(std::string_view text) {
    if (text.find('i') != std::string_view::npos) return splitComplex(text);
    SplitText s;
    s.reSign = takeSignPrefix(text);
    s.real = text;
    s.imag = "0";
    return s;
}

int hexValue(char c) {
    const int value = hexDigitValue(c);
    if (value < 0) throw aError{error_kind::NotHex, error_origin::WordsOrText, 0};
    return value;
}

// Digits of a hexadecimal text: four characters per digit from the end of the
// text, roundUp4(ceil(len / 4)) digits. Storage failure {1, 5, digits * 8},
// a non-hexadecimal character {5, 5, 0}.
DigitArray digitsOfText(std::string_view text) {
    size_t used = (text.size() + 3) / 4;
    // Past 2^29 digits no allocation succeeds; clamp before narrowing to int.
    int digits = roundUp4(static_cast<int>(std::min<size_t>(used, MaxDigits)));
    DigitArray a = zeroDigits(digits, error_origin::WordsOrText, digitBytes(digits));
    for (size_t i = 0; i < used; ++i) {
        size_t end = text.size() - 4 * i;
        size_t start = end >= 4 ? end - 4 : 0;
        int value = 0;
        for (size_t k = start; k < end; ++k) value = value * 16 + hexValue(text[k]);
        a.data()[i] = value;
    }
    return a;
}
}  // namespace

BigNum::BigNum(const char* text)
    : re(nullptr), reLen(0), im(nullptr), imLen(0), reSign(1), imSign(1), isComplex(1) {
    SplitText s = splitText(text);
    DigitArray real = digitsOfText(s.real);
    DigitArray imag = digitsOfText(s.imag);
    real.moveInto(re, reLen);
    imag.moveInto(im, imLen);
    reSign = s.reSign;
    imSign = s.imSign;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char hexDigitChar(int v) {
    v &= 0xFF;
    if (v <= 9) return static_cast<char>('0' + v);
    if (v <= 15) return static_cast<char>('A' + v - 10);
    return ' ';
}

void BigNum::toHex(char* out) const {
    for (int i = reTop(); i >= 0; --i) {
        int64_t v = digitValue(re[i]);
        for (int shift = 12; shift >= 0; shift -= 4) *out++ = hexDigitChar(static_cast<int>((v >> shift) & 0xF));
    }
    *out = '\0';
}
