// Random numbers of exact bit length, the Miller-Rabin test and the prime
// search, with GMP as the oracle for primality.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rsa/primes.h"
#include "testing/gmp_support.h"

namespace {

BigNum numberOf(const char* decimal) { return fromMpz(mpz_class(decimal)); }

TEST(IsProbablePrime, SmallAndEvenNumbers) {
    struct Case {
        const char* n;
        int expected;
    };
    for (int rounds : {0, 1, 5}) {
        for (Case c : {Case{"0", 0}, Case{"1", 0}, Case{"2", 1}, Case{"3", 1}, Case{"4", 0},
                       Case{"65536", 0}, Case{"340282366920938463463374607431768211456", 0}}) {
            SCOPED_TRACE(testing::Message() << c.n << " with " << rounds << " rounds");
            EXPECT_EQ(isProbablePrime(numberOf(c.n), rounds), c.expected);
        }
    }
}

TEST(IsProbablePrime, NineFailsForEveryBase) {
    // The bases 2..7 never reach 1 or 8 through the squarings, so each single
    // round catches 9 whatever base is drawn.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(isProbablePrime(BigNum(9), 1), 0);
}

TEST(IsProbablePrime, PrimesPassWithAnyRoundCount) {
    const char* primes[] = {
        "5", "7", "65537", "2147483647", "2305843009213693951",
        "170141183460469231731687303715884105727",  // 2^127 - 1
        "6864797660130609714981900799081393217269435300143305409394463459185543183397656052122559640661454554977296311391480858037121987999716643812574028291115057151",  // 2^521 - 1
    };
    for (const char* p : primes) {
        for (int rounds : {0, 1, 3}) {
            SCOPED_TRACE(testing::Message() << p << " with " << rounds << " rounds");
            EXPECT_EQ(isProbablePrime(numberOf(p), rounds), 1);
        }
    }
}

TEST(IsProbablePrime, ZeroRoundsPassEveryOddNumber) {
    EXPECT_EQ(isProbablePrime(BigNum(9), 0), 1);
    EXPECT_EQ(isProbablePrime(BigNum(561), 0), 1);
}

TEST(IsProbablePrime, CompositesAreCaught) {
    // Carmichael numbers fool the Fermat test but not Miller-Rabin; products of
    // two random primes up to 256 bits stand for the candidates of the search.
    for (const char* n : {"561", "41041", "3215031751", "2047"}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(isProbablePrime(numberOf(n), 20), 0);
    }
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937_64 rng(seed);
    for (int digits : {2, 4, 8, 16}) {
        mpz_class p, q;
        mpz_nextprime(p.get_mpz_t(), randomMagnitude(rng, digits).get_mpz_t());
        mpz_nextprime(q.get_mpz_t(), randomMagnitude(rng, digits).get_mpz_t());
        EXPECT_EQ(isProbablePrime(fromMpz(p * q), 5), 0) << p << " * " << q;
    }
}

TEST(RandomBits, ExactBitLength) {
    for (int bits : {16, 17, 31, 256, 513}) {
        for (int i = 0; i < 20; ++i) {
            BigNum x = randomBits(bits);
            ASSERT_EQ(x.bitLength(), bits) << bits;
        }
    }
}

TEST(RandomPrime, SixteenBitPrimesInRange) {
    for (int i = 0; i < 30; ++i) {
        BigNum p = randomPrime(16);
        mpz_class v = toMpz(p);
        ASSERT_GE(v, 32769);
        ASSERT_LE(v, 65535);
        ASSERT_TRUE(mpz_odd_p(v.get_mpz_t()));
        ASSERT_EQ(mpz_probab_prime_p(v.get_mpz_t(), 50), 2) << v;  // 2: certainly prime
    }
}

TEST(RandomPrime, LargerPrimesAreNormalizedAndPrime) {
    for (int bits : {17, 64, 256}) {
        BigNum p = randomPrime(bits);
        SCOPED_TRACE(bits);
        EXPECT_EQ(p.bitLength(), bits);
        EXPECT_EQ(p.isComplex, 0);
        EXPECT_EQ(p.imLen, 4);
        EXPECT_EQ(p.reLen, roundUp4(p.reTop() + 1));
        EXPECT_GT(mpz_probab_prime_p(toMpz(p).get_mpz_t(), 50), 0) << toMpz(p);
    }
}

TEST(SearchUpward, SieveFindsWhatEveryCandidateRoundFinds) {
    // Starts as randomPrime makes them: both searches stop at the first prime
    // from the start, which GMP names.
    for (int bits : {16, 17, 24, 32, 64, 256, 512, 1024}) {
        for (int i = 0; i < (bits <= 64 ? 8 : 2); ++i) {
            BigNum start = randomBits(bits);
            if (isEven(start)) start--;
            mpz_class firstPrime;
            mpz_nextprime(firstPrime.get_mpz_t(), mpz_class(toMpz(start) - 1).get_mpz_t());
            SCOPED_TRACE(testing::Message() << "start " << toMpz(start));
            EXPECT_EQ(toMpz(searchUpward(start, CandidateFilter::SmallPrimes)), firstPrime);
            EXPECT_EQ(toMpz(searchUpward(start, CandidateFilter::None)), firstPrime);
        }
    }
}

TEST(SearchUpward, SmallPrimesAreFoundNotSieved) {
    // Candidates that are themselves primes of the sieve's table, the largest
    // one, the first prime above the table, and negative starts (the test
    // looks at magnitudes, so -5 passes).
    struct Case {
        int start, expected;
    };
    for (Case c : {Case{1, 3}, Case{3, 3}, Case{5, 5}, Case{9, 11}, Case{65501, 65519}, Case{65521, 65521},
                   Case{65523, 65537}, Case{-1, 3}, Case{-5, -5}, Case{-9, -7}}) {
        SCOPED_TRACE(c.start);
        for (CandidateFilter filter : {CandidateFilter::SmallPrimes, CandidateFilter::None}) {
            EXPECT_EQ(toMpz(searchUpward(BigNum(c.start), filter)), c.expected);
        }
    }
}

// Below 64 bits one candidate at a time, from 64 bits on two side by side.
TEST(RandomPrimeCandidate, PrimeOfTheLengthWithItsConfirmationBases) {
    for (int bits : {16, 63, 64, 65, 256, 512}) {
        SCOPED_TRACE(bits);
        const PrimeCandidate candidate = randomPrimeCandidate(bits);
        const mpz_class n = toMpz(candidate.value);
        EXPECT_EQ(candidate.value.bitLength(), bits);
        EXPECT_EQ(candidate.value.isComplex, 0);
        EXPECT_GT(mpz_probab_prime_p(n.get_mpz_t(), 50), 0) << n;
        ASSERT_EQ(candidate.confirmationBases.size(), 64u);
        for (const BigNum& base : candidate.confirmationBases) {
            EXPECT_GE(toMpz(base), 2);
            EXPECT_LE(toMpz(base), n - 2);
        }
        EXPECT_TRUE(passesConfirmation(candidate));
    }
}

TEST(PassesConfirmation, RunsExactlyTheGivenBases) {
    // 2047 = 23 * 89 is a strong pseudoprime to base 2 only; 3 and 5 have no
    // base to try.
    struct Case {
        int n;
        std::vector<int> bases;
        bool expected;
    };
    const Case cases[] = {
        {2047, {2}, true}, {2047, {2, 3}, false}, {2047, {3}, false}, {2047, {2, 2, 2}, true},
        {65537, {2, 3, 5, 65535}, true}, {3, {}, true}, {561, {2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        PrimeCandidate candidate{BigNum(c.n), {}};
        for (int base : c.bases) candidate.confirmationBases.emplace_back(base);
        EXPECT_EQ(passesConfirmation(candidate), c.expected);
    }
}

}  // namespace
