#pragma once
// Whether a key as the key boxes show it can work at a key size, checked
// before any file is touched. The engine would take such keys and write
// ciphertext that no key decrypts (a modulus that does not fit the blocks), or
// crawl (an even modulus), or fail half-way (a text that is not hexadecimal).

#include <string_view>

enum class KeyFault {
    None,
    NotHexadecimal,  // an exponent or modulus text empty or with a character other than 0-9, A-F, a-f
    ModulusSize,     // the modulus's bit length is not above 8(B - 1) and at most 8B
    EvenModulus,
};

// B is the block size in bytes: keyBits rounded up to whole bytes.
KeyFault keyFault(int keyBits, std::string_view exponentText, std::string_view modulusText);

// The value of a hexadecimal digit (either case); -1 for any other character.
int hexDigitValue(char c);

// Whether text is a hexadecimal number: one digit or more, nothing else.
bool isHexadecimalText(std::string_view text);

// The bit length of a hexadecimal number's text (leading zeros ignored).
int hexBitLength(std::string_view hexText);
