// Block encryption and decryption of the record of a 1 MiB file at 2048 bits
// against OpenSSL's raw modular exponentiation of the same blocks with a
// Montgomery context set once (BN_mod_exp_mont with a cached BN_MONT_CTX), the
// fastest a caller of OpenSSL's arithmetic gets per block. Both columns do
// every block (the record is 4113 plaintext blocks of 255 bytes, and its
// ciphertext as many blocks of 256: "x4113" in the table), so the times are
// per 4113 blocks and the ratio is the ratio per block.

#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/block_fixture.h"
#include "bench/comparison.h"
#include "bench/decrypt_file_row.h"
#include "rsa/engine.h"

namespace {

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

// The file handler's row follows: it decrypts the same ciphertext from a file.
std::vector<ComparisonRow> blockRows() {
    std::shared_ptr<const BlockFixture> f = blockFixture();
    const GmpKeyPair& key = f->key;
    auto opensslPlain = std::make_shared<OpenSslBlocks>(f->record, BlockFixture::PlainBlockBytes, key.e, key.n);
    auto opensslCipher =
        std::make_shared<OpenSslBlocks>(f->ciphertext, BlockFixture::CipherBlockBytes, key.d, key.n);
    const std::string blocks = " x" + std::to_string(f->blocks());

    ComparisonRow encrypt;
    encrypt.work = "encryptBlocks 2048 e=65537" + blocks;
    encrypt.tessarin.run = [f] { runEntry(encryptBlocks, f->key.modulusHex(), f->key.publicHex(), f->record); };
    encrypt.openssl.run = [opensslPlain] { opensslPlain->raiseEveryBlock(); };

    // Seconds per run: one iteration, three repetitions.
    ComparisonRow decrypt;
    decrypt.work = "decryptBlocks 2048" + blocks;
    decrypt.tessarin = {[f] { runEntry(decryptBlocks, f->key.modulusHex(), f->key.privateHex(), f->ciphertext); },
                        1, 3};
    decrypt.openssl = {[opensslCipher] { opensslCipher->raiseEveryBlock(); }, 1, 3};
    return {encrypt, decrypt, decryptFileRow(f)};
}

}  // namespace

TESSARIN_COMPARISON_ROWS(blockRows);
