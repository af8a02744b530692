#include "rsa/primes.h"

#include "bignum/random.h"
#include "rsa/pow_mod.h"
#include "rsa/small_prime_sieve.h"

namespace {

// Rounds asked of each candidate during the search.
constexpr int SearchRounds = 1;
// Rounds a candidate that passed the search must also pass: a composite
// survives them with probability below 4^-64 = 2^-128.
constexpr int ConfirmationRounds = 64;

// A base drawn in 2..n-2 (n >= 5): four random digits, halved until small enough.
BigNum drawBase(const BigNum& nMinusTwo) {
    BigNum a(1);
    BigNum two(2);
    while (a < two) a = randomFourDigits();
    while (a > nMinusTwo) a >>= 1;
    a.normalize();
    return a;
}

// One Miller-Rabin round with base a, for odd n with n - 1 = d * 2^s, d odd;
// `powerModN` raises modulo n for all rounds on n, in one workspace.
bool passesRound(const BigNum& a, const BigNum& d, int s, const PowerMod& powerModN,
                 PowerMod::Workspace& workspace, const BigNum& nMinusOne) {
    BigNum one(1);
    BigNum two(2);
    BigNum x = powerModN(a, d, workspace);
    if (x == one || x == nMinusOne) return true;
    for (int j = 1; j < s && x != nMinusOne; ++j) {
        x = powerModN(x, two, workspace);
        if (x == one) return false;
    }
    return x == nMinusOne;
}

// The test a candidate of the search must pass.
bool isAcceptedCandidate(const BigNum& x) {
    return isProbablePrime(x, SearchRounds) == 1 && isProbablePrime(x, ConfirmationRounds) == 1;
}

}  // namespace

BigNum randomBits(int bits) {
    BigNum x = randomDigits(bits / 16 + 1);
    x >>= x.bitLength() - bits;
    return x;
}

int isProbablePrime(const BigNum& number, int rounds) {
    BigNum n = number;
    n.normalize();
    n.reSign = 1;
    if (isZero(n) || n == BigNum(1)) return 0;
    // 2 and 3 are prime; 3 also leaves no base in 2..n-2 to draw.
    if (n == BigNum(2) || n == BigNum(3)) return 1;
    if (isEven(n)) return 0;

    BigNum nMinusOne = n - BigNum(1);
    BigNum nMinusTwo = n - BigNum(2);
    BigNum d = nMinusOne;
    int s = 0;
    while (isEven(d)) {
        d >>= 1;
        ++s;
    }
    d.normalize();
    if (rounds < 1) return 1;
    // Every round raises modulo the same n: set up once.
    const PowerMod powerModN(n);
    PowerMod::Workspace workspace;
    for (int round = 1; round <= rounds; ++round) {
        if (!passesRound(drawBase(nMinusTwo), d, s, powerModN, workspace, nMinusOne)) return 0;
    }
    return 1;
}

// A number whose magnitude is prime is never skipped by the filter (it has no
// factor other than that prime) and always passes the rounds, so both searches
// stop at the first such number from the start, unless a composite before it
// passes all 65 rounds.
BigNum searchUpward(const BigNum& start, CandidateFilter filter) {
    BigNum x = start;
    const BigNum two(2);
    if (filter == CandidateFilter::None) {
        while (!isAcceptedCandidate(x)) x += two;
        return x;
    }
    SmallPrimeSieve sieve(x);
    while (sieve.hasSmallFactor() || !isAcceptedCandidate(x)) {
        x += two;
        sieve.advance();
    }
    return x;
}

BigNum randomPrime(int bits) {
    for (;;) {
        BigNum x = randomBits(bits);
        if (isEven(x)) x--;
        x = searchUpward(x, CandidateFilter::SmallPrimes);
        if (x.bitLength() == bits) {
            x.normalize();
            return x;
        }
    }
}
