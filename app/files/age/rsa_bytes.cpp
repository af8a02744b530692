/*
 * Converts between big-endian bytes and BigNum's 16-bit digits, wiping temporaries and numbers
 * that held secrets.
 */
#include "app/files/age/rsa_bytes.h"

#include <openssl/crypto.h>

#include <cstdint>

namespace age {

BigNum numberOfBigEndian(std::span<const unsigned char> bytes) {
    // 16-bit words, least significant first; at least one.
    std::vector<std::uint16_t> words((bytes.size() + 1) / 2 + 1, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t weight = bytes.size() - 1 - i;  // bytes below this one
        // weight counts bytes from the least significant end; even weights fill a word's low byte
        // and odd weights its high byte. Bytes 01 02 03 give the words 0x0203 and 0x0001.
        words[weight / 2] |= static_cast<std::uint16_t>(bytes[i] << (8 * (weight % 2)));
    }
    BigNum number(words.data(), static_cast<int>(words.size()));
    // The temporary words may hold a secret, so they are wiped once the number is built.
    OPENSSL_cleanse(words.data(), words.size() * sizeof(words[0]));
    number.normalize();
    return number;
}

void writeBigEndian(const BigNum& x, std::span<unsigned char> out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t weight = out.size() - 1 - i;
        // Reads the same layout back, taking the low or high byte of a digit by the weight's
        // parity.
        out[i] = static_cast<unsigned char>(digitAt(x, static_cast<long long>(weight / 2)) >> (8 * (weight % 2)));
    }
}

void wipeNumber(BigNum& x) {
    if (x.re != nullptr) OPENSSL_cleanse(x.re, sizeof(double) * static_cast<std::size_t>(x.reLen));
    if (x.im != nullptr) OPENSSL_cleanse(x.im, sizeof(double) * static_cast<std::size_t>(x.imLen));
}

// A 2048-bit modulus gives 256 bytes, and so does a 2047-bit one.
std::size_t byteLength(const BigNum& x) { return (static_cast<std::size_t>(x.bitLength()) + 7) / 8; }

std::vector<unsigned char> minimalBigEndian(const BigNum& x) {
    std::vector<unsigned char> bytes(byteLength(x));
    writeBigEndian(x, bytes);
    return bytes;
}

}  // namespace age
