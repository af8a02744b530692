#pragma once
// A GMP-made key as OpenSSL's full private key (n, e, d, p, q and the CRT
// values; OpenSSL's default blinding on), for the rows and the timing test
// that compare one block's decryption with RSA_private_decrypt.

#include <openssl/types.h>

#include <vector>

#include "testing/gmp_keys.h"

class OpenSslPrivateKey {
public:
    explicit OpenSslPrivateKey(const GmpKeyPair& key);
    ~OpenSslPrivateKey();
    OpenSslPrivateKey(const OpenSslPrivateKey&) = delete;
    OpenSslPrivateKey& operator=(const OpenSslPrivateKey&) = delete;

    // RSA_private_decrypt with RSA_NO_PADDING on a block of the key's size,
    // big-endian as OpenSSL reads it; the result likewise. Exits the program
    // when OpenSSL fails.
    std::vector<unsigned char> decrypt(const std::vector<unsigned char>& bigEndian) const;

private:
    RSA* rsa_;
};

// v as `bytes` big-endian bytes, as OpenSSL reads a block.
std::vector<unsigned char> bigEndianBytes(const mpz_class& v, int bytes);
