#pragma once
// Whether a ciphertext file is one that encryption with this key made, so that
// decrypting something else (a plain file, a truncated ciphertext, one of
// another key, one whose size record lies) is refused instead of written.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The blocks of a ciphertext, B bytes each (B = keyBits rounded up to bytes).
class CiphertextCheck {
public:
    // modulusText: a hexadecimal text that fits the key size (keyFault None).
    CiphertextCheck(int keyBits, std::string_view modulusText);

    std::size_t blockBytes() const { return m_modulus.size(); }
    // Whether one B-byte block, read little-endian, is below the modulus:
    // encryption never writes one that is not.
    bool blockFits(const unsigned char* block) const;
    // Whether the ciphertext is one B-byte block or more, whole ones, each
    // below the modulus.
    bool fits(std::span<const unsigned char> ciphertext) const;

private:
    std::vector<unsigned char> m_modulus;  // little-endian, B bytes
};

// Whether a decrypted record of `length` bytes (k blocks of B - 1 bytes) can
// announce `size` file bytes: 4 + size fits in it and needs all k blocks, as
// encryption cuts a record.
bool announcedSizeFits(std::uint32_t size, std::size_t length, int keyBits);

// Whether a decrypted record is one encryption makes: its announced size fits
// (above) and every byte after the file's bytes is zero.
bool isSoundRecord(std::span<const unsigned char> record, int keyBits);
