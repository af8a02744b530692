/*
 * Wraps libcrypto's EVP calls for the format's hashing, key derivation and AEAD, plus kernel
 * randomness. Each helper fetches its algorithm and owns its contexts through unique_ptr deleters,
 * so they are freed on every exit. Every return code goes through requireCrypto. ChaCha20Poly1305
 * keeps one cipher context and re-initializes it with its key and the given nonce on each seal or
 * open.
 */
#include "app/files/age/symmetric.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <sys/random.h>

#include <cerrno>
#include <climits>
#include <new>
#include <system_error>

namespace age {

namespace {

void requireCrypto(bool ok) {
    if (!ok) throw std::bad_alloc();
}

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct MacFree {
    void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct MacContextFree {
    void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};
struct KdfFree {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfContextFree {
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

// A byte span as the void pointer OSSL_PARAM takes (it never writes through it).
void* paramBytes(std::span<const unsigned char> bytes) {
    return const_cast<unsigned char*>(bytes.data());
}

// EVP lengths are int: every span handed over is far below INT_MAX (chunks
// of 64 KiB, headers of at most a few MiB).
int intLength(std::size_t length) {
    // For example, a 64 KiB chunk passes unchanged, while a length past INT_MAX throws instead of
    // wrapping to a negative int.
    if (length > INT_MAX) throw std::bad_alloc();
    return static_cast<int>(length);
}

}  // namespace

// An empty second span adds nothing to the hash, so this equals SHA-256 of data.
Sha256Digest sha256(std::span<const unsigned char> data) { return sha256(data, {}); }

Sha256Digest sha256(std::span<const unsigned char> a, std::span<const unsigned char> b) {
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    requireCrypto(context != nullptr);
    Sha256Digest digest;
    unsigned int length = 0;
    // The && chain stops at the first failing call. A digest of the wrong length also counts as a
    // failure.
    requireCrypto(EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1 &&
                  EVP_DigestUpdate(context.get(), a.data(), a.size()) == 1 &&
                  EVP_DigestUpdate(context.get(), b.data(), b.size()) == 1 &&
                  EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1 && length == digest.size());
    return digest;
}

Sha256Digest hmacSha256(std::span<const unsigned char> key, std::span<const unsigned char> data) {
    std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    requireCrypto(mac != nullptr);
    std::unique_ptr<EVP_MAC_CTX, MacContextFree> context(EVP_MAC_CTX_new(mac.get()));
    requireCrypto(context != nullptr);
    // This is a writable array because OSSL_PARAM_construct_utf8_string takes char*.
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                                 OSSL_PARAM_construct_end()};
    Sha256Digest digest;
    std::size_t length = 0;
    requireCrypto(EVP_MAC_init(context.get(), key.data(), key.size(), params) == 1 &&
                  EVP_MAC_update(context.get(), data.data(), data.size()) == 1 &&
                  EVP_MAC_final(context.get(), digest.data(), &length, digest.size()) == 1 &&
                  length == digest.size());
    return digest;
}

DerivedKey hkdfSha256(std::span<const unsigned char> ikm, std::span<const unsigned char> salt, std::string_view info) {
    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    requireCrypto(kdf != nullptr);
    std::unique_ptr<EVP_KDF_CTX, KdfContextFree> context(EVP_KDF_CTX_new(kdf.get()));
    requireCrypto(context != nullptr);
    char digestName[] = "SHA256";
    const std::span<const unsigned char> infoBytes(reinterpret_cast<const unsigned char*>(info.data()), info.size());
    // An empty salt is left out: HKDF then takes a string of zeros, which is
    // what an empty salt means (RFC 5869, 2.2).
    OSSL_PARAM params[5];
    // The array holds at most five entries: digest, key, salt, info and the end marker.
    int count = 0;
    params[count++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digestName, 0);
    params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, paramBytes(ikm), ikm.size());
    if (!salt.empty())
        params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, paramBytes(salt), salt.size());
    params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, paramBytes(infoBytes), infoBytes.size());
    params[count] = OSSL_PARAM_construct_end();
    DerivedKey key;
    // The requested output length is DerivedKey::Size, so the derivation fills the whole key.
    requireCrypto(EVP_KDF_derive(context.get(), key.data(), DerivedKey::Size, params) == 1);
    return key;
}

void fillRandom(std::span<unsigned char> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        // getrandom may return fewer bytes than asked; the loop goes on from where it stopped.
        const ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
        if (got < 0) {
            // A call interrupted by a signal is retried, not reported.
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        done += static_cast<std::size_t>(got);
    }
}

bool equalInConstantTime(std::span<const unsigned char> a, std::span<const unsigned char> b) {
    // Different lengths return at once; only equal-length contents are compared in constant time.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The key is copied into key_ because every later call re-initializes the context with it.
ChaCha20Poly1305::ChaCha20Poly1305(const DerivedKey& key) : key_(key), context_(EVP_CIPHER_CTX_new()) {
    requireCrypto(context_ != nullptr);
}

ChaCha20Poly1305::~ChaCha20Poly1305() { EVP_CIPHER_CTX_free(context_); }

void ChaCha20Poly1305::seal(const Nonce& nonce, std::span<const unsigned char> plain, unsigned char* out) {
    int written = 0;
    int last = 0;
    // Re-initializing with the key and nonce each time resets the context, so one chunk's state
    // never carries into the next. The tag goes right after the plain.size() ciphertext bytes.
    requireCrypto(EVP_EncryptInit_ex(context_, EVP_chacha20_poly1305(), nullptr, key_.data(), nonce.data()) == 1 &&
                  EVP_EncryptUpdate(context_, out, &written, plain.data(), intLength(plain.size())) == 1 &&
                  EVP_EncryptFinal_ex(context_, out + written, &last) == 1 &&
                  EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_AEAD_GET_TAG, TagBytes, out + plain.size()) == 1);
}

bool ChaCha20Poly1305::open(const Nonce& nonce, std::span<const unsigned char> sealed, unsigned char* out) {
    // Relies on sealed holding at least the 16-byte tag; a sealed span of exactly 16 bytes gives
    // length 0, an empty plaintext.
    const std::size_t length = sealed.size() - TagBytes;
    int written = 0;
    int last = 0;
    requireCrypto(EVP_DecryptInit_ex(context_, EVP_chacha20_poly1305(), nullptr, key_.data(), nonce.data()) == 1 &&
                  EVP_DecryptUpdate(context_, out, &written, sealed.data(), intLength(length)) == 1 &&
                  EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_AEAD_SET_TAG, TagBytes,
                                      const_cast<unsigned char*>(sealed.data() + length)) == 1);
    // EVP_DecryptFinal_ex checks the tag set above; only then is the plaintext kept.
    if (EVP_DecryptFinal_ex(context_, out + written, &last) == 1) return true;
    // On a mismatch the unauthenticated plaintext is wiped before returning.
    OPENSSL_cleanse(out, length);
    return false;
}

}  // namespace age
