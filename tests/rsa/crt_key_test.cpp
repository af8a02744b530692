// CRT decryption held to powModReference digit for digit: keys made by
// generateKeys, keys made by OpenSSL with e = 65537 and with another e, keys
// whose e cannot be guessed (no CRT key: the plain path), and a key with wrong
// factors forced in (every result falls back to the plain path). The build
// runs these tests once more with each kernel forced by TESSARIN_KERNEL; a
// kernel this CPU lacks shows as skipped there.

#define OPENSSL_SUPPRESS_DEPRECATED  // RSA_generate_key_ex makes the OpenSSL keys

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rsa/block_power.h"
#include "rsa/crt_key.h"
#include "rsa/engine.h"
#include "rsa/montgomery/montgomery_kernel.h"
#include "testing/gmp_keys.h"
#include "testing/gmp_support.h"
#include "tests/support/rsa_oracle.h"

namespace {

constexpr unsigned long long CrtSeed = 20261214;

struct Key {
    std::string what;
    mpz_class n, e, d;
};

Key keyFromGenerateKeys(int bits) {
    char *e = nullptr, *d = nullptr, *n = nullptr;
    EXPECT_EQ(generateKeys(bits, &e, &d, &n), ResultOk);
    Key key{"generateKeys " + std::to_string(bits), mpz_class(n, 16), mpz_class(e, 16), mpz_class(d, 16)};
    std::free(e);
    std::free(d);
    std::free(n);
    return key;
}

mpz_class mpzOf(const BIGNUM* v) {
    char* hex = BN_bn2hex(v);
    mpz_class value(hex, 16);
    OPENSSL_free(hex);
    return value;
}

Key keyFromOpenSsl(int bits, unsigned long e) {
    RSA* rsa = RSA_new();
    BIGNUM* exponent = BN_new();
    BN_set_word(exponent, e);
    EXPECT_EQ(RSA_generate_key_ex(rsa, bits, exponent, nullptr), 1);
    const BIGNUM *n = nullptr, *pub = nullptr, *d = nullptr;
    RSA_get0_key(rsa, &n, &pub, &d);
    Key key{"OpenSSL " + std::to_string(bits) + " e=" + std::to_string(e), mpzOf(n), mpzOf(pub), mpzOf(d)};
    BN_free(exponent);
    RSA_free(rsa);
    return key;
}

// Every field and every allocated digit of the real part, and the imaginary part's shape.
void expectSameRealRecord(const BigNum& crt, const BigNum& reference) {
    ASSERT_EQ(crt.reLen, reference.reLen);
    EXPECT_EQ(crt.reSign, reference.reSign);
    EXPECT_EQ(crt.isComplex, reference.isComplex);
    EXPECT_EQ(crt.imLen, reference.imLen);
    EXPECT_EQ(crt.imTop(), reference.imTop());
    for (int i = 0; i < crt.reLen; ++i) EXPECT_EQ(crt.re[i], reference.re[i]) << "re " << i;
}

// Blocks worth checking: random ones below and above n, the edges, and
// multiples of each prime (whose residue there is 0).
std::vector<mpz_class> blocksFor(const mpz_class& n, const mpz_class& p, const mpz_class& q, int randomCount,
                                 std::mt19937_64& rng) {
    const int digits = static_cast<int>(mpz_sizeinbase(n.get_mpz_t(), 2) + 15) / 16;
    std::vector<mpz_class> blocks = {0, 1, 2, n - 1, p, q, p * 5, n, n + 7};
    for (int i = 0; i < randomCount; ++i) blocks.push_back(randomMagnitude(rng, digits) % n);
    blocks.push_back(randomMagnitude(rng, digits));  // may be above n
    return blocks;
}

// The key's primes, as GMP finds them from the recovered key's parts.
void expectCrtMatchesReference(const Key& key, const CrtKey& crt, int randomCount, std::mt19937_64& rng,
                               const PrivateKeyParts& parts) {
    const BigNum n = fromMpz(key.n), d = fromMpz(key.d);
    for (const mpz_class& c : blocksFor(key.n, toMpz(parts.p), toMpz(parts.q), randomCount, rng)) {
        SCOPED_TRACE("block " + c.get_str(16));
        const BigNum block = fromMpz(c);
        std::optional<BigNum> result = crt.decrypt(block);
        ASSERT_TRUE(result.has_value());
        expectSameRealRecord(*result, powModReference(block, d, n));
    }
}

class CrtKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* requested = std::getenv("TESSARIN_KERNEL");
        if (requested == nullptr) return;
        for (const MontgomeryKernel* kernel : montgomeryKernels())
            if (std::string(kernel->name()) == requested && !kernel->runsOnThisCpu())
                GTEST_SKIP() << "this CPU lacks the instructions of " << requested;
    }
};

PrivateKeyParts partsOf(const Key& key) {
    PrivateKeyParts parts;
    EXPECT_TRUE(recoverPrivateKeyParts(fromMpz(key.n), fromMpz(key.e), fromMpz(key.d), parts));
    return parts;
}

TEST_F(CrtKeyTest, MatchesTheReferenceForKeysOfEveryOrigin) {
    std::mt19937_64 rng(CrtSeed);
    struct Case {
        Key key;
        bool guessable;  // e is among the exponents tried without being told
        int randomBlocks;
    };
    const Case cases[] = {
        {keyFromGenerateKeys(512), true, 6},     {keyFromGenerateKeys(1024), true, 3},
        {keyFromGenerateKeys(2048), true, 1},    {keyFromOpenSsl(1024, 65537), true, 3},
        {keyFromOpenSsl(1024, 3), false, 3},     {keyFromOpenSsl(2048, 0x10001 + 0x2000), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.what + " seed " + std::to_string(CrtSeed));
        const BigNum n = fromMpz(c.key.n), e = fromMpz(c.key.e), d = fromMpz(c.key.d);
        std::shared_ptr<const CrtKey> told = CrtKey::recover(n, d, &e);
        ASSERT_NE(told, nullptr);
        expectCrtMatchesReference(c.key, *told, c.randomBlocks, rng, partsOf(c.key));
        std::shared_ptr<const CrtKey> guessed = CrtKey::recover(n, d, nullptr);
        EXPECT_EQ(guessed != nullptr, c.guessable);
    }
}

// Once per key: asking again gives the very same key, found or not.
TEST_F(CrtKeyTest, RemembersEachKey) {
    std::mt19937_64 rng(CrtSeed + 1);
    const GmpKeyPair key = makeGmpKeyPair(512, rng);
    const BigNum n = fromMpz(key.n), e = fromMpz(key.e), d = fromMpz(key.d);
    std::shared_ptr<const CrtKey> first = CrtKey::recover(n, d, &e);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CrtKey::recover(n, d, &e), first);
    const BigNum notAnExponent = fromMpz(key.d + 2);
    EXPECT_EQ(CrtKey::recover(n, notAnExponent, nullptr), nullptr);
    EXPECT_EQ(CrtKey::recover(n, notAnExponent, nullptr), nullptr);
}

// What is no key of two primes gives no CRT key: the plain path serves it.
TEST_F(CrtKeyTest, NoKeyForWhatCannotBeFactored) {
    std::mt19937_64 rng(CrtSeed + 2);
    const GmpKeyPair key = makeGmpKeyPair(512, rng);
    const mpz_class unguessable = 65537 + 2 * 40;
    mpz_class lambda, d;
    const mpz_class pMinus1 = key.p - 1, qMinus1 = key.q - 1;
    mpz_lcm(lambda.get_mpz_t(), pMinus1.get_mpz_t(), qMinus1.get_mpz_t());
    ASSERT_NE(mpz_invert(d.get_mpz_t(), unguessable.get_mpz_t(), lambda.get_mpz_t()), 0);
    struct Case {
        const char* what;
        mpz_class n, d;
    };
    const Case cases[] = {
        {"e beyond the guesses", key.n, d},
        {"even modulus", key.n + 1, key.d},
        {"zero exponent", key.n, 0},
        {"a prime modulus", key.p, key.d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CrtKey::recover(fromMpz(c.n), fromMpz(c.d), nullptr), nullptr);
    }
}

// Wrong parts forced in: another key's factors, or one half corrupted (a bit
// of dP or of dQ flipped, qInv off by one). Every result that the fault
// changes fails its check, and BlockPower gives the plain path's digits all
// the same.
TEST_F(CrtKeyTest, CorruptedPartsFallBackToThePlainPath) {
    std::mt19937_64 rng(CrtSeed + 3);
    const GmpKeyPair key = makeGmpKeyPair(512, rng);
    const GmpKeyPair other = makeGmpKeyPair(512, rng);
    const BigNum n = fromMpz(key.n), e = fromMpz(key.e), d = fromMpz(key.d);
    const PrivateKeyParts right = partsOf({"right", key.n, key.e, key.d});
    struct Case {
        const char* what;
        PrivateKeyParts parts;
    };
    std::vector<Case> cases = {{"another key's factors", partsOf({"other", other.n, other.e, other.d})},
                               {"dP with a bit flipped", right},
                               {"dQ with a bit flipped", right},
                               {"qInv off by one", right}};
    cases[1].parts.dP = fromMpz(toMpz(right.dP) ^ (mpz_class(1) << 100));
    cases[2].parts.dQ = fromMpz(toMpz(right.dQ) ^ 4);
    cases[3].parts.qInv = fromMpz(toMpz(right.qInv) + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto crt = std::make_shared<const CrtKey>(n, e, d, c.parts);
        const BlockPower power(n, d, crt);
        int refused = 0;
        for (const mpz_class& block : blocksFor(key.n, key.p, key.q, 4, rng)) {
            SCOPED_TRACE("block " + block.get_str(16));
            const BigNum reference = powModReference(fromMpz(block), d, n);
            // Only a block the fault leaves alone (0, 1, a multiple of the
            // wrong half's prime) may pass the check.
            if (std::optional<BigNum> result = crt->decrypt(fromMpz(block))) {
                EXPECT_EQ(toMpz(*result), toMpz(reference));
            } else {
                ++refused;
            }
            expectSameRealRecord(power(fromMpz(block)), reference);
        }
        EXPECT_GE(refused, 6);
    }
}

// Keys of 3072 and 4096 bits against GMP; the same block decrypted again and
// again (past the blinding's fresh draws) always gives the same digits.
TEST_F(CrtKeyTest, LargeKeysAndRepeatedBlindedDecryptions) {
    std::mt19937_64 rng(CrtSeed + 5);
    for (int bits : {3072, 4096}) {
        SCOPED_TRACE("bits " + std::to_string(bits) + " seed " + std::to_string(CrtSeed + 5));
        const GmpKeyPair key = makeGmpKeyPair(bits, rng);
        const BigNum n = fromMpz(key.n), e = fromMpz(key.e), d = fromMpz(key.d);
        std::shared_ptr<const CrtKey> crt = CrtKey::recover(n, d, &e);
        ASSERT_NE(crt, nullptr);
        for (const mpz_class& c : blocksFor(key.n, key.p, key.q, 2, rng)) {
            SCOPED_TRACE("block " + c.get_str(16));
            std::optional<BigNum> result = crt->decrypt(fromMpz(c));
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(toMpz(*result), gmpPowMod(c, key.d, key.n));
            EXPECT_EQ(result->reLen, roundUp4(result->reTop() + 1));
        }
    }
    const GmpKeyPair key = makeGmpKeyPair(512, rng);
    const BigNum n = fromMpz(key.n), e = fromMpz(key.e), d = fromMpz(key.d);
    std::shared_ptr<const CrtKey> crt = CrtKey::recover(n, d, &e);
    ASSERT_NE(crt, nullptr);
    const mpz_class c = randomMagnitude(rng, 32) % key.n;
    const BigNum first = *crt->decrypt(fromMpz(c));
    EXPECT_EQ(toMpz(first), gmpPowMod(c, key.d, key.n));
    for (int i = 0; i < 100; ++i) expectSameRealRecord(*crt->decrypt(fromMpz(c)), first);
}

// decryptBlocksWith gives decryptBlocks' bytes whatever it is told of the
// public exponent: the right one, a wrong one, none, or a text that is no number.
TEST_F(CrtKeyTest, DecryptionOutputDoesNotDependOnThePublicExponent) {
    std::mt19937_64 rng(CrtSeed + 4);
    const Key unguessable = keyFromOpenSsl(1024, 3);
    const GmpKeyPair gmpKey = makeGmpKeyPair(1024, rng);
    const Key guessable{"GMP 1024", gmpKey.n, gmpKey.e, gmpKey.d};
    const std::string e3 = hexOf(unguessable.e), e65537 = hexOf(guessable.e);
    struct Case {
        const Key* key;
        const char* publicExponent;
    };
    const Case cases[] = {{&unguessable, e3.c_str()}, {&unguessable, nullptr}, {&unguessable, e65537.c_str()},
                          {&unguessable, "XYZ"},      {&guessable, e65537.c_str()}, {&guessable, nullptr},
                          {&guessable, e3.c_str()}};
    std::string cipher;
    for (int i = 0; i < 5 * 128; ++i) cipher.push_back(static_cast<char>(rng()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key->what + " told " + (c.publicExponent ? c.publicExponent : "nothing"));
        const std::string n = hexOf(c.key->n), d = hexOf(c.key->d);
        BlockOptions options;
        options.publicExponentText = c.publicExponent;
        int length = 0;
        unsigned char* output = nullptr;
        ASSERT_EQ(decryptBlocksWith(1024, n.c_str(), d.c_str(), static_cast<int>(cipher.size()),
                                    reinterpret_cast<const unsigned char*>(cipher.data()), &length, &output, options),
                  ResultOk);
        const std::string decrypted(reinterpret_cast<char*>(output), static_cast<std::size_t>(length));
        std::free(output);
        EXPECT_EQ(decrypted, oracleBlocks(cipher, 128, 127, d, n));
    }
}

}  // namespace
