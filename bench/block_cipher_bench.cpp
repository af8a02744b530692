// Block encryption and decryption of 1 MiB at 2048 bits against OpenSSL's raw
// modular exponentiation of the same blocks with a Montgomery context set once
// (BN_mod_exp_mont with a cached BN_MONT_CTX), the fastest a caller of
// OpenSSL's arithmetic gets per block. Both columns do every block (1 MiB is
// 4113 plaintext blocks of 255 bytes, and its ciphertext as many blocks of
// 256: "x4113" in the table), so the times are per 4113 blocks and the ratio
// is the ratio per block.

#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/comparison.h"
#include "rsa/engine.h"
#include "tests/support/gmp_keys.h"

namespace {

constexpr int KeyBits = 2048;
constexpr int CipherBlockBytes = KeyBits / 8;
constexpr int PlainBlockBytes = CipherBlockBytes - 1;
constexpr int InputBytes = 1 << 20;
constexpr int Blocks = (InputBytes + PlainBlockBytes - 1) / PlainBlockBytes;

using EntryOperation = int (*)(int, const char*, const char*, int, const unsigned char*, int*,
                               unsigned char**);

// One call of an entry operation on the whole input; the output is released.
std::string runEntry(EntryOperation op, const std::string& modulusHex, const std::string& exponentHex,
                     const std::string& input) {
    int outLength = 0;
    unsigned char* output = nullptr;
    int result = op(KeyBits, modulusHex.c_str(), exponentHex.c_str(), static_cast<int>(input.size()),
                    reinterpret_cast<const unsigned char*>(input.data()), &outLength, &output);
    std::string written = result == 0 ? std::string(reinterpret_cast<char*>(output), outLength) : "";
    std::free(output);
    if (result != 0) {
        std::fprintf(stderr, "entry operation failed with %d\n", result);
        std::exit(1);
    }
    return written;
}

// The blocks of `input` (little-endian, the last one zero-padded) as OpenSSL
// numbers, with the key's Montgomery context made once.
class OpenSslBlocks {
public:
    OpenSslBlocks(const std::string& input, int blockBytes, const mpz_class& exponent,
                  const mpz_class& modulus) {
        BN_hex2bn(&exponent_, exponent.get_str(16).c_str());
        BN_hex2bn(&modulus_, modulus.get_str(16).c_str());
        BN_MONT_CTX_set(mont_, modulus_, ctx_);
        for (std::size_t at = 0; at < input.size(); at += blockBytes) {
            std::string block = input.substr(at, blockBytes);
            block.resize(blockBytes, '\0');
            blocks_.push_back(BN_lebin2bn(reinterpret_cast<const unsigned char*>(block.data()),
                                          blockBytes, nullptr));
        }
    }
    ~OpenSslBlocks() {
        for (BIGNUM* b : blocks_) BN_free(b);
        for (BIGNUM* n : {exponent_, modulus_, result_}) BN_free(n);
        BN_MONT_CTX_free(mont_);
        BN_CTX_free(ctx_);
    }
    OpenSslBlocks(const OpenSslBlocks&) = delete;
    OpenSslBlocks& operator=(const OpenSslBlocks&) = delete;

    void raiseEveryBlock() {
        for (BIGNUM* block : blocks_) BN_mod_exp_mont(result_, block, exponent_, modulus_, ctx_, mont_);
    }

private:
    BIGNUM* exponent_ = BN_new();
    BIGNUM* modulus_ = BN_new();
    BIGNUM* result_ = BN_new();
    BN_CTX* ctx_ = BN_CTX_new();
    BN_MONT_CTX* mont_ = BN_MONT_CTX_new();
    std::vector<BIGNUM*> blocks_;
};

std::vector<ComparisonRow> blockRows() {
    std::mt19937_64 rng(KeyBits);
    auto key = std::make_shared<GmpKeyPair>(makeGmpKeyPair(KeyBits, rng));
    auto plain = std::make_shared<std::string>(InputBytes, '\0');
    for (char& c : *plain) c = static_cast<char>(rng());
    auto cipher = std::make_shared<std::string>(
        runEntry(encryptBlocks, key->modulusHex(), key->publicHex(), *plain));
    if (runEntry(decryptBlocks, key->modulusHex(), key->privateHex(), *cipher).substr(0, InputBytes) !=
        *plain) {
        std::fprintf(stderr, "block round trip failed\n");
        std::exit(1);
    }
    auto opensslPlain = std::make_shared<OpenSslBlocks>(*plain, PlainBlockBytes, key->e, key->n);
    auto opensslCipher = std::make_shared<OpenSslBlocks>(*cipher, CipherBlockBytes, key->d, key->n);

    ComparisonRow encrypt;
    encrypt.work = "encryptBlocks 2048 e=65537 x" + std::to_string(Blocks);
    encrypt.tessarin.run = [key, plain] {
        runEntry(encryptBlocks, key->modulusHex(), key->publicHex(), *plain);
    };
    encrypt.openssl.run = [opensslPlain] { opensslPlain->raiseEveryBlock(); };

    // Seconds per run: one iteration, three repetitions.
    ComparisonRow decrypt;
    decrypt.work = "decryptBlocks 2048 x" + std::to_string(Blocks);
    decrypt.tessarin = {[key, cipher] {
                            runEntry(decryptBlocks, key->modulusHex(), key->privateHex(), *cipher);
                        },
                        1, 3};
    decrypt.openssl = {[opensslCipher] { opensslCipher->raiseEveryBlock(); }, 1, 3};
    return {encrypt, decrypt};
}

}  // namespace

TESSARIN_COMPARISON_ROWS(blockRows);
