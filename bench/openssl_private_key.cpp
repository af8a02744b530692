/*
 * Turns a GMP key pair into an OpenSSL RSA object holding n, e, d, p, q and the CRT values
 * computed here, and decrypts raw blocks through it. The set0 calls hand each BIGNUM to the RSA
 * object, which the destructor frees with them.
 */
#define OPENSSL_SUPPRESS_DEPRECATED  // the RSA key object is the call being compared

#include "bench/openssl_private_key.h"

#include <openssl/bn.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstdlib>

namespace {

// BN_hex2bn allocates the BIGNUM because b starts null; GMP's base-16 text carries the value
// across.
BIGNUM* bignumOf(const mpz_class& v) {
    BIGNUM* b = nullptr;
    BN_hex2bn(&b, v.get_str(16).c_str());
    return b;
}

}  // namespace

OpenSslPrivateKey::OpenSslPrivateKey(const GmpKeyPair& key) : rsa_(RSA_new()) {
    // dp and dq are d reduced modulo p-1 and q-1, and qInv is q's inverse modulo p.
    const mpz_class dp = key.d % (key.p - 1), dq = key.d % (key.q - 1);
    mpz_class qInv;
    mpz_invert(qInv.get_mpz_t(), key.q.get_mpz_t(), key.p.get_mpz_t());
    RSA_set0_key(rsa_, bignumOf(key.n), bignumOf(key.e), bignumOf(key.d));
    RSA_set0_factors(rsa_, bignumOf(key.p), bignumOf(key.q));
    RSA_set0_crt_params(rsa_, bignumOf(dp), bignumOf(dq), bignumOf(qInv));
}

OpenSslPrivateKey::~OpenSslPrivateKey() { RSA_free(rsa_); }

std::vector<unsigned char> OpenSslPrivateKey::decrypt(const std::vector<unsigned char>& bigEndian) const {
    std::vector<unsigned char> out(bigEndian.size());
    if (RSA_private_decrypt(static_cast<int>(bigEndian.size()), bigEndian.data(), out.data(), rsa_,
                            RSA_NO_PADDING) < 0) {
        std::fprintf(stderr, "RSA_private_decrypt failed\n");
        std::exit(1);
    }
    return out;
}

std::vector<unsigned char> bigEndianBytes(const mpz_class& v, int bytes) {
    std::vector<unsigned char> out(static_cast<std::size_t>(bytes), 0);
    std::size_t count = 0;
    std::vector<unsigned char> raw((mpz_sizeinbase(v.get_mpz_t(), 2) + 7) / 8 + 1);
    mpz_export(raw.data(), &count, 1, 1, 1, 0, v.get_mpz_t());
    // Right-aligns the exported bytes, so exporting 3 bytes into 4 fills out[1..3] and leaves
    // out[0] zero.
    for (std::size_t i = 0; i < count && i < out.size(); ++i) out[out.size() - count + i] = raw[i];
    return out;
}
