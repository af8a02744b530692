// One 2048-bit block decrypted, one thread: Tessarin's decryptBlocksWith told
// the public exponent (CRT through the recovered primes, the key's primes
// found once and remembered), and its plain path (one full-size powMod),
// against OpenSSL's RSA_private_decrypt with RSA_NO_PADDING on the full key of
// the same modulus (p, q and the CRT values; OpenSSL's default blinding on),
// which is what a user of OpenSSL's RSA gets.

#define OPENSSL_SUPPRESS_DEPRECATED  // the RSA key object is the call being compared

#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/block_fixture.h"
#include "bench/comparison.h"
#include "rsa/block_power.h"
#include "rsa/engine.h"

namespace {

BIGNUM* bignumOf(const mpz_class& v) {
    BIGNUM* b = nullptr;
    BN_hex2bn(&b, v.get_str(16).c_str());
    return b;
}

// The fixture's key as OpenSSL's full private key.
class OpenSslPrivateKey {
public:
    explicit OpenSslPrivateKey(const GmpKeyPair& key) {
        const mpz_class dp = key.d % (key.p - 1), dq = key.d % (key.q - 1);
        mpz_class qInv;
        mpz_invert(qInv.get_mpz_t(), key.q.get_mpz_t(), key.p.get_mpz_t());
        RSA_set0_key(rsa_, bignumOf(key.n), bignumOf(key.e), bignumOf(key.d));
        RSA_set0_factors(rsa_, bignumOf(key.p), bignumOf(key.q));
        RSA_set0_crt_params(rsa_, bignumOf(dp), bignumOf(dq), bignumOf(qInv));
    }
    ~OpenSslPrivateKey() { RSA_free(rsa_); }
    OpenSslPrivateKey(const OpenSslPrivateKey&) = delete;
    OpenSslPrivateKey& operator=(const OpenSslPrivateKey&) = delete;

    // The block big-endian, as OpenSSL reads it; the result likewise.
    std::vector<unsigned char> decrypt(const std::vector<unsigned char>& bigEndian) const {
        std::vector<unsigned char> out(bigEndian.size());
        if (RSA_private_decrypt(static_cast<int>(bigEndian.size()), bigEndian.data(), out.data(), rsa_,
                                RSA_NO_PADDING) < 0) {
            std::fprintf(stderr, "RSA_private_decrypt failed\n");
            std::exit(1);
        }
        return out;
    }

private:
    RSA* rsa_ = RSA_new();
};

struct OneBlock {
    std::string cipher;                      // little-endian, as the engine reads it
    std::vector<unsigned char> cipherBigEndian;
    std::string modulusHex, privateHex, publicHex;
};

mpz_class littleEndianNumber(const std::string& bytes) {
    mpz_class c;
    mpz_import(c.get_mpz_t(), bytes.size(), -1, 1, 0, 0, bytes.data());
    return c;
}

// One thread, as the OpenSSL call runs; the public exponent when told.
std::string decryptOneBlock(const OneBlock& b, const char* publicExponent) {
    BlockOptions options;
    options.threads = 1;
    options.publicExponentText = publicExponent;
    int length = 0;
    unsigned char* output = nullptr;
    const int result = decryptBlocksWith(BlockFixture::KeyBits, b.modulusHex.c_str(), b.privateHex.c_str(),
                                         static_cast<int>(b.cipher.size()),
                                         reinterpret_cast<const unsigned char*>(b.cipher.data()), &length, &output,
                                         options);
    std::string plain = result == ResultOk ? std::string(reinterpret_cast<char*>(output), length) : "";
    std::free(output);
    if (result != ResultOk) {
        std::fprintf(stderr, "decryptBlocksWith failed with %d\n", result);
        std::exit(1);
    }
    return plain;
}

std::vector<ComparisonRow> decryptBlockRows() {
    std::shared_ptr<const BlockFixture> f = blockFixture();
    auto block = std::make_shared<OneBlock>();
    block->cipher = f->ciphertext.substr(0, BlockFixture::CipherBlockBytes);
    block->cipherBigEndian.assign(block->cipher.rbegin(), block->cipher.rend());
    block->modulusHex = f->key.modulusHex();
    block->privateHex = f->key.privateHex();
    block->publicHex = f->key.publicHex();
    auto openssl = std::make_shared<OpenSslPrivateKey>(f->key);

    // Both must give the first block of the record back.
    const std::string ours = decryptOneBlock(*block, block->publicHex.c_str());
    std::vector<unsigned char> theirs = openssl->decrypt(block->cipherBigEndian);
    const std::string theirsLittleEndian(theirs.rbegin(), theirs.rend());
    if (ours.compare(0, BlockFixture::PlainBlockBytes, f->record, 0, BlockFixture::PlainBlockBytes) != 0 ||
        theirsLittleEndian.compare(0, BlockFixture::PlainBlockBytes, f->record, 0, BlockFixture::PlainBlockBytes) != 0) {
        std::fprintf(stderr, "decrypt block: the results differ\n");
        std::exit(1);
    }

    ComparisonRow crt;
    crt.work = "decrypt block 2048 CRT";
    crt.tessarin.run = [block] { benchmark::DoNotOptimize(decryptOneBlock(*block, block->publicHex.c_str())); };
    crt.openssl.run = [openssl, block] { benchmark::DoNotOptimize(openssl->decrypt(block->cipherBigEndian)); };

    // The plain path: one full-size exponentiation per block.
    auto plainPower = std::make_shared<const BlockPower>(fromMpz(f->key.n), fromMpz(f->key.d));
    auto cipherNumber = std::make_shared<const BigNum>(fromMpz(littleEndianNumber(block->cipher)));
    ComparisonRow plain;
    plain.work = "decrypt block 2048 plain powMod";
    plain.tessarin.run = [plainPower, cipherNumber] { benchmark::DoNotOptimize((*plainPower)(*cipherNumber)); };
    plain.openssl.run = crt.openssl.run;
    return {crt, plain};
}

}  // namespace

TESSARIN_COMPARISON_ROWS(decryptBlockRows);
