/*
 * Checks a key's exponent and modulus texts against a key size and a role, and returns the first
 * fault in the order the checks run.
 */
#include "app/files/key_check.h"

#include <bit>

#include "app/files/key_sizes.h"
#include "bignum/bignum.h"
#include "rsa/block_layout.h"

namespace {

// Only the last hexadecimal digit decides parity: the number is even exactly when that digit is.
bool endsEven(std::string_view hexText) { return hexDigitValue(hexText.back()) % 2 == 0; }

}  // namespace

bool isHexadecimalText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (hexDigitValue(c) < 0) return false;
    return true;
}

int hexBitLength(std::string_view hexText) {
    const std::size_t first = hexText.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    // For "00A3" the first nonzero digit is A, whose bit_width is 4; one digit follows it, adding
    // 4, so the length is 8 bits.
    const int lead = std::bit_width(static_cast<unsigned>(hexDigitValue(hexText[first])));
    return lead + 4 * static_cast<int>(hexText.size() - first - 1);
}

KeyFault keyFault(int keyBits, KeyRole role, std::string_view exponentText, std::string_view modulusText) {
    if (!isHexadecimalText(exponentText)) return KeyFault::ExponentNotHexadecimal;
    if (!isHexadecimalText(modulusText)) return KeyFault::ModulusNotHexadecimal;
    const int blockBits = 8 * cipherBlockBytes(keyBits);
    const int modulusBits = hexBitLength(modulusText);
    // At 1024 bits the blocks are 128 bytes, so blockBits is 1024 and the modulus must have 1017
    // to 1024 bits.
    if (modulusBits <= blockBits - 8 || modulusBits > blockBits) return KeyFault::ModulusSize;
    if (endsEven(modulusText)) return KeyFault::EvenModulus;
    const std::size_t longest = static_cast<std::size_t>(keyTextChars(keyBits));
    if (modulusText.size() > longest) return KeyFault::ModulusTooLong;
    if (exponentText.size() > longest) return KeyFault::ExponentTooLong;
    const int exponentBits = hexBitLength(exponentText);
    // Both texts are hexadecimal here, so 0 bits means every digit is 0, and 1 bit means the value
    // 1.
    if (exponentBits == 0) return KeyFault::ExponentZero;
    if (exponentBits == 1) return KeyFault::ExponentOne;
    if (role == KeyRole::Public && endsEven(exponentText)) return KeyFault::EvenPublicExponent;
    return KeyFault::None;
}
