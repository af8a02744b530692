#pragma once
// The symmetric primitives of the format, all from libcrypto's EVP
// interfaces: SHA-256, HMAC-SHA-256, HKDF-SHA-256, ChaCha20-Poly1305; and
// random bytes from the kernel (getrandom). A failure of libcrypto itself
// (no memory) throws std::bad_alloc.

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "app/files/age/secret.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace age {

constexpr std::size_t Sha256Bytes = 32;
using Sha256Digest = std::array<unsigned char, Sha256Bytes>;

Sha256Digest sha256(std::span<const unsigned char> data);
// SHA-256 of a followed by b, without joining them first.
Sha256Digest sha256(std::span<const unsigned char> a, std::span<const unsigned char> b);

// HMAC-SHA-256 of data under key.
Sha256Digest hmacSha256(std::span<const unsigned char> key, std::span<const unsigned char> data);

// HKDF-SHA-256 (RFC 5869): extract with salt (may be empty), expand with info
// to 32 bytes.
DerivedKey hkdfSha256(std::span<const unsigned char> ikm, std::span<const unsigned char> salt, std::string_view info);

// Fills out from the kernel's CSPRNG; throws std::system_error if it fails.
void fillRandom(std::span<unsigned char> out);

// a == b in time that depends only on the length.
bool equalInConstantTime(std::span<const unsigned char> a, std::span<const unsigned char> b);

// ChaCha20-Poly1305 (RFC 7539) under one key, with empty associated data;
// one context reused for every call.
class ChaCha20Poly1305 {
public:
    static constexpr std::size_t NonceBytes = 12;
    static constexpr std::size_t TagBytes = 16;
    using Nonce = std::array<unsigned char, NonceBytes>;

    explicit ChaCha20Poly1305(const DerivedKey& key);
    ~ChaCha20Poly1305();
    ChaCha20Poly1305(const ChaCha20Poly1305&) = delete;
    ChaCha20Poly1305& operator=(const ChaCha20Poly1305&) = delete;

    // Writes the ciphertext of plain, then the tag, at out (plain.size() + 16
    // bytes). out may equal plain.data().
    void seal(const Nonce& nonce, std::span<const unsigned char> plain, unsigned char* out);
    // Writes the plaintext of sealed (ciphertext then tag) at out
    // (sealed.size() - 16 bytes) and returns true when the tag matches; on
    // false out is wiped. sealed holds at least the tag.
    bool open(const Nonce& nonce, std::span<const unsigned char> sealed, unsigned char* out);

private:
    DerivedKey key_;
    EVP_CIPHER_CTX* context_;
};

}  // namespace age
