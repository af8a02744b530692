// One 2048-bit block decrypted, one thread: Tessarin's decryptBlocksWith told
// the public exponent (CRT through the recovered primes, the key's primes
// found once and remembered), and its plain path (one full-size powMod),
// against OpenSSL's RSA_private_decrypt with RSA_NO_PADDING on the full key of
// the same modulus (p, q and the CRT values; OpenSSL's default blinding on),
// which is what a user of OpenSSL's RSA gets. The CRT row also at 3072 and
// 4096 bits.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/block_fixture.h"
#include "bench/comparison.h"
#include "bench/openssl_private_key.h"
#include "rsa/block_power.h"
#include "rsa/engine.h"

namespace {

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
std::string decryptOneBlock(const OneBlock& b, const char* publicExponent, int keyBits = BlockFixture::KeyBits) {
    BlockOptions options;
    options.threads = 1;
    options.publicExponentText = publicExponent;
    int length = 0;
    unsigned char* output = nullptr;
    const int result = decryptBlocksWith(keyBits, b.modulusHex.c_str(), b.privateHex.c_str(),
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

// The same CRT row for a GMP-made key of 3072 or 4096 bits and one random
// block below its modulus.
ComparisonRow largeKeyRow(int bits) {
    const GmpKeyPair& key = sharedGmpKeyPair(bits, 20261214);
    std::mt19937_64 rng(static_cast<unsigned long long>(bits));
    const mpz_class c = randomMpzBits(rng, bits - 1);
    auto block = std::make_shared<OneBlock>();
    block->cipherBigEndian = bigEndianBytes(c, cipherBlockBytes(bits));
    block->cipher.assign(block->cipherBigEndian.rbegin(), block->cipherBigEndian.rend());
    block->modulusHex = key.modulusHex();
    block->privateHex = key.privateHex();
    block->publicHex = key.publicHex();
    auto openssl = std::make_shared<OpenSslPrivateKey>(key);
    const std::string ours = decryptOneBlock(*block, block->publicHex.c_str(), bits);
    const std::vector<unsigned char> theirs = openssl->decrypt(block->cipherBigEndian);
    const std::string theirsLittleEndian(theirs.rbegin(), theirs.rend());
    if (ours.compare(0, ours.size() - 1, theirsLittleEndian, 0, ours.size() - 1) != 0) {
        std::fprintf(stderr, "decrypt block %d: the results differ\n", bits);
        std::exit(1);
    }
    ComparisonRow row;
    row.work = "decrypt block " + std::to_string(bits) + " CRT";
    row.tessarin.run = [block, bits] {
        benchmark::DoNotOptimize(decryptOneBlock(*block, block->publicHex.c_str(), bits));
    };
    row.openssl.run = [openssl, block] { benchmark::DoNotOptimize(openssl->decrypt(block->cipherBigEndian)); };
    return row;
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
    return {crt, largeKeyRow(3072), largeKeyRow(4096), plain};
}

}  // namespace

TESSARIN_COMPARISON_ROWS(decryptBlockRows);
