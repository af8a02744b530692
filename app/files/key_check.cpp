#include "app/files/key_check.h"

#include <bit>

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isHexadecimalText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (hexDigitValue(c) < 0) return false;
    return true;
}

int hexBitLength(std::string_view hexText) {
    const std::size_t first = hexText.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    const int lead = std::bit_width(static_cast<unsigned>(hexDigitValue(hexText[first])));
    return lead + 4 * static_cast<int>(hexText.size() - first - 1);
}

KeyFault keyFault(int keyBits, std::string_view exponentText, std::string_view modulusText) {
    if (!isHexadecimalText(exponentText) || !isHexadecimalText(modulusText)) return KeyFault::NotHexadecimal;
    const int blockBits = (keyBits + 7) / 8 * 8;
    const int bits = hexBitLength(modulusText);
    if (bits <= blockBits - 8 || bits > blockBits) return KeyFault::ModulusSize;
    if (hexDigitValue(modulusText.back()) % 2 == 0) return KeyFault::EvenModulus;
    return KeyFault::None;
}
