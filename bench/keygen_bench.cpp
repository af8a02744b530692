// Key generation: generateKeys at every key size the engine serves fast (512 to 4096), beside
// OpenSSL's RSA_generate_key_ex with e = 65537 (and at 2048 bits also with
// e = 32771) in the same process. Both draw
// fresh primes every time, so single runs scatter widely: each figure is the
// median of several repetitions of one key each (21 at 2048 bits, 9 and 7 at
// 3072 and 4096).

#define OPENSSL_SUPPRESS_DEPRECATED  // RSA_generate_key_ex is the call being compared

#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/comparison.h"
#include "rsa/engine.h"

namespace {

void generateTessarinKey(int keyBits) {
    char *e = nullptr, *d = nullptr, *n = nullptr;
    if (generateKeys(keyBits, &e, &d, &n) != ResultOk) {
        std::fprintf(stderr, "generateKeys %d failed\n", keyBits);
        std::exit(1);
    }
    std::free(e);
    std::free(d);
    std::free(n);
}

void generateOpenSslKey(int keyBits, unsigned long publicExponent) {
    RSA* rsa = RSA_new();
    BIGNUM* e = BN_new();
    const bool made = rsa && e && BN_set_word(e, publicExponent) &&
                      RSA_generate_key_ex(rsa, keyBits, e, nullptr) == 1;
    BN_free(e);
    RSA_free(rsa);
    if (!made) {
        std::fprintf(stderr, "RSA_generate_key_ex %d failed\n", keyBits);
        std::exit(1);
    }
}

// OpenSSL with e = 65537, or with another e: OpenSSL 3.0 takes its slower
// FIPS 186-4 generator for e = 65537 at 2048 bits and more, so e = 32771 is
// the like-for-like row there.
ComparisonRow keyGenerationRow(int keyBits, int repetitions, unsigned long opensslExponent = RSA_F4) {
    ComparisonRow row;
    row.work = "generateKeys " + std::to_string(keyBits);
    if (opensslExponent != RSA_F4) row.work += " (OpenSSL e=" + std::to_string(opensslExponent) + ")";
    row.tessarin.run = [keyBits] { generateTessarinKey(keyBits); };
    row.tessarin.iterations = 1;
    row.tessarin.repetitions = repetitions;
    row.openssl.run = [keyBits, opensslExponent] { generateOpenSslKey(keyBits, opensslExponent); };
    row.openssl.iterations = 1;
    row.openssl.repetitions = repetitions;
    return row;
}

std::vector<ComparisonRow> keyGenerationRows() {
    return {keyGenerationRow(512, 31), keyGenerationRow(1024, 21), keyGenerationRow(1536, 15),
            keyGenerationRow(2048, 21), keyGenerationRow(2048, 21, 32771), keyGenerationRow(3072, 9),
            keyGenerationRow(4096, 7)};
}

}  // namespace

TESSARIN_COMPARISON_ROWS(keyGenerationRows);
