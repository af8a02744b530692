// The small-prime sieve against direct trial division by GMP, over runs of
// candidates from random and hand-picked starts, the small primes themselves
// and negative candidates included.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rsa/small_prime_sieve.h"
#include "testing/gmp_support.h"

namespace {

// Trial division by the odd primes below the bound, done by GMP.
class TrialDivision {
public:
    TrialDivision() {
        for (mpz_class p = 3; p < SmallPrimeSieve::Bound; mpz_nextprime(p.get_mpz_t(), p.get_mpz_t())) {
            primes.push_back(p.get_ui());
            product *= p;
        }
    }

    // Whether one of the primes other than |x| itself divides x. Above the
    // bound that is a common factor with the primes' product.
    bool hasSmallFactor(const mpz_class& x) const {
        const mpz_class magnitude = abs(x);
        if (magnitude >= SmallPrimeSieve::Bound) return gcd(x, product) != 1;
        for (unsigned long p : primes) {
            if (mpz_divisible_ui_p(x.get_mpz_t(), p) && magnitude != p) return true;
        }
        return false;
    }

    std::vector<unsigned long> primes;
    mpz_class product = 1;
};

// Steps the sieve through `count` candidates from `start` and compares each.
void expectSameVerdicts(const mpz_class& start, int count, const TrialDivision& oracle) {
    SmallPrimeSieve sieve(fromMpz(start));
    mpz_class x = start;
    for (int i = 0; i < count; ++i, x += 2, sieve.advance()) {
        ASSERT_EQ(sieve.hasSmallFactor(), oracle.hasSmallFactor(x)) << "candidate " << x;
    }
}

TEST(SmallPrimeSieve, CountsTheOddPrimesBelowTheBound) {
    EXPECT_EQ(TrialDivision().primes.size(), static_cast<size_t>(SmallPrimeSieve::PrimeCount));
}

TEST(SmallPrimeSieve, SmallPrimesAreNotTheirOwnFactor) {
    const TrialDivision primes;
    // Every small prime among the candidates, across the bound and on into
    // the next windows; also runs that cross 0 from below.
    expectSameVerdicts(1, SmallPrimeSieve::Bound / 2 + 5000, primes);
    expectSameVerdicts(-101, 120, primes);
    expectSameVerdicts(-65539, 40, primes);

    SmallPrimeSieve fromThree(BigNum(3));
    EXPECT_FALSE(fromThree.hasSmallFactor());
    SmallPrimeSieve fromLargest(BigNum(65521));
    EXPECT_FALSE(fromLargest.hasSmallFactor());
    fromLargest.advance();  // 65523 = 3 * 21841
    EXPECT_TRUE(fromLargest.hasSmallFactor());
}

TEST(SmallPrimeSieve, AgreesWithTrialDivisionFromRandomStarts) {
    const TrialDivision primes;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937_64 rng(seed);
    for (int digits : {1, 2, 3, 4, 5, 32, 64, 128}) {
        SCOPED_TRACE(testing::Message() << digits << " digits");
        mpz_class start = randomMagnitude(rng, digits) | 1;
        expectSameVerdicts(start, 300, primes);
    }
    // Long enough to sieve several windows of candidates.
    expectSameVerdicts(randomMagnitude(rng, 64) | 1, 10000, primes);
    // Factors at either end of the table.
    expectSameVerdicts(mpz_class(65521) * 65519, 4, primes);
    expectSameVerdicts(mpz_class(3) * (mpz_class(1) << 200) + 3, 4, primes);
}

}  // namespace
