// Fuzz target: the hexadecimal text constructor on any text, and toHex and
// toBytes on what it builds. A text either fails with {5, 5, 0} or gives a
// well-formed number; a real-form text is read as GMP reads it; the text toHex
// writes reads back to the same number; neither writer leaves its buffer.

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "bignum/bignum.h"
#include "testing/gmp_support.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a text without an 'i': a sign prefix (none, "-", "+" or "-+"),
// then hexadecimal digits only (none reads as 0). Nothing for any other text.
std::optional<mpz_class> realFormValue(std::string text) {
    int sign = 1;
    if (!text.empty() && text[0] == '-') {
        sign = -1;
        text.erase(0, 1);
    }
    if (!text.empty() && text[0] == '+') {
        sign = 1;
        text.erase(0, 1);
    }
    for (char c : text)
        if (!isHexDigit(c)) return std::nullopt;
    mpz_class v = text.empty() ? mpz_class(0) : mpz_class(text, 16);
    return sign < 0 ? mpz_class(-v) : v;
}

void checkWellFormed(const BigNum& x) {
    FUZZ_CHECK(x.reLen >= 4 && x.reLen % 4 == 0);
    FUZZ_CHECK(x.imLen >= 4 && x.imLen % 4 == 0);
    FUZZ_CHECK(x.reSign == 1 || x.reSign == -1);
    FUZZ_CHECK(x.imSign == 1 || x.imSign == -1);
    FUZZ_CHECK(x.isComplex == 1);
    for (int i = 0; i < x.reLen; ++i) FUZZ_CHECK(x.re[i] >= 0 && x.re[i] <= 65535 && x.re[i] == static_cast<int>(x.re[i]));
    for (int i = 0; i < x.imLen; ++i) FUZZ_CHECK(x.im[i] >= 0 && x.im[i] <= 65535 && x.im[i] == static_cast<int>(x.im[i]));
}

// toHex into a buffer of exactly the size its contract names, so that
// AddressSanitizer sees any byte written past it.
std::string hexOfNumber(const BigNum& x) {
    std::size_t size = 4 * static_cast<std::size_t>(x.reTop() + 1) + 1;
    std::unique_ptr<char[]> out(new char[size]);
    x.toHex(out.get());
    FUZZ_CHECK(std::strlen(out.get()) == size - 1);
    return std::string(out.get());
}

void checkBytes(const BigNum& x) {
    std::unique_ptr<unsigned char[]> out(new unsigned char[2 * static_cast<std::size_t>(x.reLen)]);
    FUZZ_CHECK(x.toBytes(out.get()) == 2 * (x.reTop() + 1));
    for (int i = 0; i < x.reLen; ++i)
        FUZZ_CHECK(out[2 * i] + 256 * out[2 * i + 1] == static_cast<int>(x.re[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The constructor reads up to the first NUL, as from a C string.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();
    std::optional<BigNum> parsed;
    try {
        parsed.emplace(text.c_str());
    } catch (const aError& e) {
        FUZZ_CHECK(e.kind == 5 && e.origin == 5 && e.bytes == 0);
        FUZZ_CHECK(!(text.find('i') == std::string::npos && realFormValue(text)));
        return 0;
    }
    BigNum& x = *parsed;
    checkWellFormed(x);
    if (text.find('i') == std::string::npos) {
        std::optional<mpz_class> expected = realFormValue(text);
        FUZZ_CHECK(expected.has_value());
        FUZZ_CHECK(toMpz(x) == *expected);
        FUZZ_CHECK(imagToMpz(x) == 0);
    }
    checkBytes(x);

    BigNum magnitude(x);
    magnitude.normalize();
    std::string hex = hexOfNumber(magnitude);
    FUZZ_CHECK(hex == hexOfNumber(x));
    BigNum back(hex.c_str());
    back.normalize();
    FUZZ_CHECK(back.reLen == magnitude.reLen);
    FUZZ_CHECK(back.reSign == 1);
    FUZZ_CHECK(back == magnitude);
    FUZZ_CHECK(hexOfNumber(back) == hex);
    return 0;
}
