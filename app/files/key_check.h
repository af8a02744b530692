#pragma once
// The one check of a key before it is used, for both front ends: whether key
// texts can work at a key size, in the role they are used in, and why not.
// The engine would take such keys and write ciphertext that no key decrypts
// (a modulus that does not fit the blocks, an even public exponent), or copy
// the plaintext (an exponent of 1), or crawl (an even modulus), or fail
// half-way (a text that is not hexadecimal). Each front end words the reasons
// in its own language.

#include <string_view>

// What a key's exponent is used as: the public exponent encrypts, the private
// one decrypts.
enum class KeyRole { Public, Private };

enum class KeyFault {
    None,
    Unreadable,              // the key file cannot be opened or read as a file
    NotAKeySize,             // line 1 of the key file is none of the key sizes
    ExponentNotHexadecimal,  // empty, or a character other than 0-9, A-F, a-f
    ModulusNotHexadecimal,
    ModulusSize,             // the modulus's bit length is not above 8(B - 1) and at most 8B
    EvenModulus,
    ModulusTooLong,          // more characters than the key size allows (keyTextChars)
    ExponentTooLong,
    ExponentZero,
    ExponentOne,             // encryption would copy the plaintext
    EvenPublicExponent,      // no private exponent inverts it: nothing decrypts
    // Two keys as one pair (pairFault, app/files/parsed_key.h).
    SizesDiffer,
    ModuliDiffer,
    NotInverse,  // a random block encrypted with the one does not decrypt with the other
};

// B is the block size in bytes: keyBits rounded up to whole bytes. The checks
// run in the order of KeyFault; the first that fails is the reason.
KeyFault keyFault(int keyBits, KeyRole role, std::string_view exponentText, std::string_view modulusText);

// Whether text is a hexadecimal number: one digit or more, nothing else.
bool isHexadecimalText(std::string_view text);

// The bit length of a hexadecimal number's text (leading zeros ignored).
int hexBitLength(std::string_view hexText);
