// Key generation: the exponent step on hand-picked primes, the result codes and
// texts of generateKeys, and key pairs checked with GMP: p and q are recovered
// from (n, e, d), must be prime and of the right sizes, and blocks encrypted
// with e decrypt with d.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bignum/storage.h"
#include "rsa/block_layout.h"
#include "rsa/engine.h"
#include "rsa/key_generation.h"
#include "testing/gmp_support.h"

namespace {

mpz_class fromHex(const std::string& text) { return mpz_class(text, 16); }

TEST(ChoosePublicAndPrivate, ElevenAndThirteen) {
    // L = lcm(10, 12) = 60; 65537 = 17 (mod 60) and 17 * 53 = 901 = 15 * 60 + 1.
    BigNum e, d;
    choosePublicAndPrivate(BigNum(11), BigNum(13), e, d);
    EXPECT_EQ(toMpz(e), 65537);
    EXPECT_EQ(toMpz(d), 53);
}

TEST(ChoosePublicAndPrivate, SkipsExponentsThatShareAFactorWithL) {
    // p - 1 is a multiple of 65537 and q - 1 of 65539, so both divide L and the
    // search goes on to the first odd exponent coprime to L.
    auto primeOneAboveMultipleOf = [](unsigned long factor) {
        for (unsigned long k = 1;; ++k) {
            mpz_class p = mpz_class(2 * factor) * k + 1;
            if (mpz_probab_prime_p(p.get_mpz_t(), 40)) return p;
        }
    };
    const mpz_class p = primeOneAboveMultipleOf(65537), q = primeOneAboveMultipleOf(65539);
    const mpz_class L = gmpLcm(p - 1, q - 1);
    mpz_class expectedE = 65541;
    while (gmpGcd(expectedE, L) != 1) expectedE += 2;

    BigNum e, d;
    choosePublicAndPrivate(fromMpz(p), fromMpz(q), e, d);
    SCOPED_TRACE(testing::Message() << "p = " << p << ", q = " << q);
    EXPECT_EQ(toMpz(e), expectedE);
    EXPECT_EQ(mpz_class(toMpz(d) * toMpz(e) % L), 1);
}

TEST(PairwiseCheck, PassesForPrimesAndFailsForAComposite) {
    // With primes the check holds for every block. A composite p = 65521 * 65519
    // taken for a prime gives a d that is no inverse modulo the true Carmichael
    // function of n, so a random block does not come back.
    const mpz_class prime = 4294967291;  // 2^32 - 5
    for (const mpz_class& p : {mpz_class(4294967279), mpz_class(mpz_class(65521) * 65519)}) {
        SCOPED_TRACE(testing::Message() << "p = " << p);
        const bool pIsPrime = mpz_probab_prime_p(p.get_mpz_t(), 40) > 0;
        const mpz_class n = p * prime;
        const int keyBits = static_cast<int>(mpz_sizeinbase(n.get_mpz_t(), 2));
        BigNum e, d;
        choosePublicAndPrivate(fromMpz(p), fromMpz(prime), e, d);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(passesPairwiseCheck(e, d, fromMpz(n), keyBits), pIsPrime);
    }
}

TEST(GenerateKeys, KeySizeBelow32IsRefusedWithoutWriting) {
    char sentinel = 0;
    char *e = &sentinel, *d = &sentinel, *n = &sentinel;
    EXPECT_EQ(generateKeys(31, &e, &d, &n), ResultKeySize);
    EXPECT_EQ(e, &sentinel);
    EXPECT_EQ(d, &sentinel);
    EXPECT_EQ(n, &sentinel);
}

TEST(GenerateKeys, StorageFailureInTheArithmeticGivesMinusOneAndWritesNothing) {
    for (long failing : {1L, 2L, 50L, 1000L}) {
        SCOPED_TRACE(testing::Message() << "allocation " << failing << " fails");
        char sentinel = 0;
        char *e = &sentinel, *d = &sentinel, *n = &sentinel;
        storage_faults::failAllocation(failing);
        const int result = generateKeys(32, &e, &d, &n);  // needs far more allocations
        storage_faults::reset();
        EXPECT_EQ(result, ResultNoMemory);
        EXPECT_EQ(e, &sentinel);
        EXPECT_EQ(d, &sentinel);
        EXPECT_EQ(n, &sentinel);
    }
}

// A key pair as the caller receives it, texts released at the end.
struct GeneratedKeys {
    char* e = nullptr;
    char* d = nullptr;
    char* n = nullptr;
    ~GeneratedKeys() {
        std::free(e);
        std::free(d);
        std::free(n);
    }
};

// Recovers p and q from (n, e, d) (the standard method: with d * e - 1 =
// 2^t * r, r odd, a base g whose powers g^r, g^2r, ... reach 1 through a
// square root of 1 other than +-1 shows a factor as gcd(root - 1, n)).
bool factorModulus(const mpz_class& n, const mpz_class& e, const mpz_class& d, mpz_class& p,
                   mpz_class& q) {
    mpz_class r = d * e - 1;
    unsigned long t = 0;
    while (mpz_even_p(r.get_mpz_t())) {
        r >>= 1;
        ++t;
    }
    for (unsigned long g = 2; g < 200; ++g) {
        mpz_class x;
        mpz_class base = g;
        mpz_powm(x.get_mpz_t(), base.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t());
        for (unsigned long i = 0; i < t && x != 1 && x != n - 1; ++i) {
            mpz_class next = x * x % n;
            if (next == 1) {
                mpz_gcd(p.get_mpz_t(), mpz_class(x - 1).get_mpz_t(), n.get_mpz_t());
                q = n / p;
                return true;
            }
            x = next;
        }
    }
    return false;
}

// Encrypts random bytes (several blocks, the last one short) with (n, e) and
// decrypts them with (n, d).
void expectBlocksRoundTrip(int keyBits, const GeneratedKeys& keys) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "plaintext seed " << seed);
    std::mt19937 rng(seed);
    const int plainBytes = plainBlockBytes(keyBits);
    std::vector<unsigned char> plain(2 * plainBytes + 1);  // three blocks, the last short
    for (unsigned char& b : plain) b = static_cast<unsigned char>(rng());

    int cipherLength = 0, backLength = 0;
    unsigned char *cipher = nullptr, *back = nullptr;
    EXPECT_EQ(encryptBlocks(keyBits, keys.n, keys.e, static_cast<int>(plain.size()), plain.data(),
                            &cipherLength, &cipher),
              ResultOk);
    EXPECT_EQ(decryptBlocks(keyBits, keys.n, keys.d, cipherLength, cipher, &backLength, &back), ResultOk);
    ASSERT_EQ(backLength, 3 * plainBytes);
    EXPECT_EQ(0, std::memcmp(back, plain.data(), plain.size()));
    std::free(cipher);
    std::free(back);
}

// Generates a key pair of keyBits bits and checks it through GMP.
void checkGeneratedPair(int keyBits) {
    SCOPED_TRACE(testing::Message() << keyBits << "-bit key");
    GeneratedKeys keys;
    ASSERT_EQ(generateKeys(keyBits, &keys.e, &keys.d, &keys.n), ResultOk);
    ASSERT_TRUE(keys.e && keys.d && keys.n);

    const std::string eText = keys.e, dText = keys.d, nText = keys.n;
    EXPECT_EQ(nText.size(), static_cast<size_t>(keyBits / 4));
    EXPECT_EQ(dText.size() % 4, 0u);
    EXPECT_NE(dText.substr(0, 4), "0000") << "the top digit of d is not zero";

    const mpz_class n = fromHex(nText), e = fromHex(eText), d = fromHex(dText);
    EXPECT_EQ(mpz_sizeinbase(n.get_mpz_t(), 2), static_cast<size_t>(keyBits));
    mpz_class p, q;
    ASSERT_TRUE(factorModulus(n, e, d, p, q)) << "n = " << n << ", e = " << e << ", d = " << d;
    if (p > q) std::swap(p, q);
    EXPECT_EQ(p * q, n);
    EXPECT_NE(p, q);
    EXPECT_GT(mpz_probab_prime_p(p.get_mpz_t(), 64), 0) << p;
    EXPECT_GT(mpz_probab_prime_p(q.get_mpz_t(), 64), 0) << q;
    // The primes have keyBits / 2 and keyBits - keyBits / 2 bits.
    EXPECT_EQ(mpz_sizeinbase(p.get_mpz_t(), 2) + mpz_sizeinbase(q.get_mpz_t(), 2),
              static_cast<size_t>(keyBits));
    EXPECT_EQ(mpz_sizeinbase(p.get_mpz_t(), 2), static_cast<size_t>(keyBits / 2));
    const mpz_class L = gmpLcm(p - 1, q - 1);
    EXPECT_EQ(mpz_class(d * e % L), 1);
    // 65537 is the exponent unless it divides L (a chance of about 2^-15).
    if (mpz_divisible_ui_p(L.get_mpz_t(), 65537) == 0) {
        EXPECT_EQ(eText, "00010001");
    }

    expectBlocksRoundTrip(keyBits, keys);
}

TEST(GenerateKeys, PairsOf32Bits) {
    for (int i = 0; i < 5; ++i) checkGeneratedPair(32);
}

TEST(GenerateKeys, PairsOf512Bits) {
    for (int i = 0; i < 2; ++i) checkGeneratedPair(512);
}

// The largest key size the suite generates.
TEST(GenerateKeys, PairOf1024Bits) { checkGeneratedPair(1024); }

}  // namespace
