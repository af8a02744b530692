#include "rsa/primes.h"

#include <utility>

#include "bignum/random.h"
#include "rsa/montgomery/montgomery_params.h"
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

// |x| as a plain, normalized number.
BigNum magnitudeOf(const BigNum& x) {
    BigNum n = x;
    n.normalize();
    n.reSign = 1;
    return n;
}

// Miller-Rabin rounds on one odd n >= 5, with n - 1 = d * 2^s, d odd: every
// round raises modulo n, so that is set up once for all of them, shaped for
// products one at a time or two at a time (rounds in pairs).
class MillerRabin {
public:
    MillerRabin(const BigNum& n, MontgomeryUse use) : nMinusOne_(n - BigNum(1)), d_(nMinusOne_), modN_(n, use) {
        while (isEven(d_)) {
            d_ >>= 1;
            ++s_;
        }
        d_.normalize();
    }

    bool passesRound(const BigNum& a) { return completesRound(modN_.powMod(a, d_, workspace_)); }

    // The rounds of two bases, their powers a^d raised side by side.
    std::pair<bool, bool> passRounds(const BigNum& a1, const BigNum& a2) {
        auto [x1, x2] = MontgomeryParams::powModPair(modN_, a1, d_, workspace_, modN_, a2, d_, pairedWorkspace_);
        const bool first = completesRound(x1);
        return {first, first && completesRound(x2)};
    }

private:
    // The rest of a round from x = a^d: passes on 1 or n - 1, else squares up
    // to s - 1 times looking for n - 1 (reaching 1 first fails).
    bool completesRound(BigNum x) {
        const BigNum one(1);
        const BigNum two(2);
        if (x == one || x == nMinusOne_) return true;
        for (int j = 1; j < s_ && x != nMinusOne_; ++j) {
            x = modN_.powMod(x, two, workspace_);
            if (x == one) return false;
        }
        return x == nMinusOne_;
    }

    BigNum nMinusOne_;
    BigNum d_;
    int s_ = 0;
    const MontgomeryParams modN_;
    MontgomeryWorkspace workspace_;
    MontgomeryWorkspace pairedWorkspace_;
};

// The test a candidate of the search must pass.
bool isAcceptedCandidate(const BigNum& x) {
    return isProbablePrime(x, SearchRounds) == 1 && isProbablePrime(x, ConfirmationRounds) == 1;
}

// The bases isProbablePrime(x, ConfirmationRounds) draws when every round
// passes; none for 2 and 3, which it answers without a round.
std::vector<BigNum> drawConfirmationBases(const BigNum& x) {
    const BigNum n = magnitudeOf(x);
    std::vector<BigNum> bases;
    if (n <= BigNum(3)) return bases;
    const BigNum nMinusTwo = n - BigNum(2);
    bases.reserve(ConfirmationRounds);
    for (int round = 1; round <= ConfirmationRounds; ++round) bases.push_back(drawBase(nMinusTwo));
    return bases;
}

// The first number from the odd `start` upward in steps of 2 that `accept`
// takes, the filter skipping those with a small odd prime factor first.
template <class Accept>
BigNum searchFrom(const BigNum& start, CandidateFilter filter, Accept accept) {
    BigNum x = start;
    const BigNum two(2);
    if (filter == CandidateFilter::None) {
        while (!accept(x)) x += two;
        return x;
    }
    SmallPrimeSieve sieve(x);
    while (sieve.hasSmallFactor() || !accept(x)) {
        x += two;
        sieve.advance();
    }
    return x;
}

// The search of randomPrime from odd random starts of `bits` bits until one
// ends within that bit length; normalized.
template <class Accept>
BigNum searchFromRandomStarts(int bits, Accept accept) {
    for (;;) {
        BigNum x = randomBits(bits);
        if (isEven(x)) x--;
        x = searchFrom(x, CandidateFilter::SmallPrimes, accept);
        if (x.bitLength() == bits) {
            x.normalize();
            return x;
        }
    }
}

}  // namespace

BigNum randomBits(int bits) {
    BigNum x = randomDigits(bits / 16 + 1);
    x >>= x.bitLength() - bits;
    return x;
}

int isProbablePrime(const BigNum& number, int rounds) {
    const BigNum n = magnitudeOf(number);
    if (isZero(n) || n == BigNum(1)) return 0;
    // 2 and 3 are prime; 3 also leaves no base in 2..n-2 to draw.
    if (n == BigNum(2) || n == BigNum(3)) return 1;
    if (isEven(n)) return 0;
    if (rounds < 1) return 1;

    const BigNum nMinusTwo = n - BigNum(2);
    MillerRabin test(n, MontgomeryUse::Alone);
    for (int round = 1; round <= rounds; ++round) {
        if (!test.passesRound(drawBase(nMinusTwo))) return 0;
    }
    return 1;
}

// A number whose magnitude is prime is never skipped by the filter (it has no
// factor other than that prime) and always passes the rounds, so both searches
// stop at the first such number from the start, unless a composite before it
// passes all 65 rounds.
BigNum searchUpward(const BigNum& start, CandidateFilter filter) {
    return searchFrom(start, filter, isAcceptedCandidate);
}

BigNum randomPrime(int bits) { return searchFromRandomStarts(bits, isAcceptedCandidate); }

PrimeCandidate randomPrimeCandidate(int bits) {
    PrimeCandidate candidate;
    // The bases are drawn for every number that passes the search's round,
    // where the immediate confirmation of randomPrime draws them.
    candidate.value = searchFromRandomStarts(bits, [&candidate](const BigNum& x) {
        if (isProbablePrime(x, SearchRounds) == 0) return false;
        candidate.confirmationBases = drawConfirmationBases(x);
        return true;
    });
    return candidate;
}

// The rounds run two at a time (a kernel that interleaves two products gets
// through a pair faster than through two single rounds); they end at the
// first failing one, as one at a time.
bool passesConfirmation(const PrimeCandidate& candidate) {
    const std::vector<BigNum>& bases = candidate.confirmationBases;
    if (bases.empty()) return true;
    MillerRabin test(magnitudeOf(candidate.value), MontgomeryUse::Paired);
    std::size_t next = 0;
    for (; next + 1 < bases.size(); next += 2) {
        auto [first, second] = test.passRounds(bases[next], bases[next + 1]);
        if (!first || !second) return false;
    }
    return next == bases.size() || test.passesRound(bases[next]);
}
