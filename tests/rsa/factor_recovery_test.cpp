// Recovering p, q and the CRT values from n, e and d, checked against GMP on
// keys whose d is taken modulo lcm(p - 1, q - 1) (as our key generation and
// OpenSSL make it) and modulo (p - 1)(q - 1) (as older tools do).

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>

#include "rsa/factor_recovery.h"
#include "testing/gmp_keys.h"
#include "testing/gmp_support.h"

namespace {

mpz_class inverse(const mpz_class& x, const mpz_class& m) {
    mpz_class r;
    mpz_invert(r.get_mpz_t(), x.get_mpz_t(), m.get_mpz_t());
    return r;
}

void expectPartsOf(const GmpKeyPair& key, const mpz_class& d) {
    PrivateKeyParts parts;
    ASSERT_TRUE(recoverPrivateKeyParts(fromMpz(key.n), fromMpz(key.e), fromMpz(d), parts));
    const mpz_class p = key.p > key.q ? key.p : key.q;
    const mpz_class q = key.p > key.q ? key.q : key.p;
    EXPECT_EQ(toMpz(parts.p), p);
    EXPECT_EQ(toMpz(parts.q), q);
    EXPECT_EQ(toMpz(parts.dP), mpz_class(d % (p - 1)));
    EXPECT_EQ(toMpz(parts.dQ), mpz_class(d % (q - 1)));
    EXPECT_EQ(toMpz(parts.qInv), inverse(q, p));
}

TEST(FactorRecovery, AgreesWithGmpForEveryKeySize) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937_64 rng(seed);
    for (int bits : {64, 512, 1024, 2048}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        const GmpKeyPair key = makeGmpKeyPair(bits, rng);
        expectPartsOf(key, key.d);
        expectPartsOf(key, inverse(key.e, (key.p - 1) * (key.q - 1)));
    }
}

TEST(FactorRecovery, RefusesWhatIsNoKey) {
    std::mt19937_64 rng(7);
    const GmpKeyPair key = makeGmpKeyPair(512, rng);
    struct Case {
        const char* what;
        mpz_class n, e, d;
    };
    const Case cases[] = {
        {"d of another exponent", key.n, key.e, key.d + 2},
        {"even modulus", key.n + 1, key.e, key.d},
        {"e * d = 1", key.n, 1, 1},
        {"a prime modulus", key.p, key.e, inverse(key.e, key.p - 1)},
        {"three prime factors", key.n * 101, key.e, inverse(key.e, (key.p - 1) * (key.q - 1) * 100)},
        // 85 = 5 * 17 splits from e d - 1 = 8 k, but lambda(85) = 16: e is
        // no inverse of d, and blinding with it would give wrong blocks.
        {"a small modulus split by the wrong exponent", 85, 65537, 0xBBB5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateKeyParts parts;
        EXPECT_FALSE(recoverPrivateKeyParts(fromMpz(c.n), fromMpz(c.e), fromMpz(c.d), parts));
    }
    PrivateKeyParts parts;
    EXPECT_TRUE(recoverPrivateKeyParts(fromMpz(85), fromMpz(13), fromMpz(0xBBB5), parts)) << "the right e for 85";
}

}  // namespace
