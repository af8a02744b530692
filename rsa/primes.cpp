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

    // The round of `first` with base a1 and that of `second` with base a2
    // (the same test or two tests), their powers a^d raised side by side
    // where the kernel interleaves the two moduli's products.
    static std::pair<bool, bool> passRounds(MillerRabin& first, const BigNum& a1, MillerRabin& second,
                                            const BigNum& a2) {
        if (!MontgomeryParams::pairingPays(first.modN_, second.modN_)) {
            const bool firstPasses = first.passesRound(a1);
            return {firstPasses, second.passesRound(a2)};
        }
        MontgomeryWorkspace& secondWorkspace = &first == &second ? second.pairedWorkspace_ : second.workspace_;
        auto [x1, x2] = MontgomeryParams::powModPair(first.modN_, a1, first.d_, first.workspace_, second.modN_, a2,
                                                     second.d_, secondWorkspace);
        const bool firstPasses = first.completesRound(x1);
        return {firstPasses, second.completesRound(x2)};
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
// passes, after the `drawn` ones; none for 2 and 3, which it answers without
// a round.
std::vector<BigNum> drawConfirmationBases(const BigNum& x, std::vector<BigNum> drawn = {}) {
    const BigNum n = magnitudeOf(x);
    if (n <= BigNum(3)) return {};
    const BigNum nMinusTwo = n - BigNum(2);
    drawn.reserve(ConfirmationRounds);
    while (drawn.size() < ConfirmationRounds) drawn.push_back(drawBase(nMinusTwo));
    return drawn;
}

// A base drawn below 2^63 never needs halving for a number of 64 bits or
// more: such numbers draw the same bases, whatever their values.
constexpr int BasesIndependentFromBits = 64;

// The search of randomPrimeCandidate for numbers of BasesIndependentFromBits
// bits or more, two candidates at a time: the next two that the sieve keeps
// take their rounds side by side, each with its own base, drawn in their
// order. When the first passes, the base drawn for the second is the one its
// first confirmation round would have drawn, so it serves as that, and the
// draws keep the order of a search one candidate at a time.
BigNum searchInPairs(const BigNum& start, std::vector<BigNum>& confirmationBases) {
    BigNum x = start;
    const BigNum two(2);
    SmallPrimeSieve sieve(x);
    auto nextSurvivor = [&] {
        while (sieve.hasSmallFactor()) {
            x += two;
            sieve.advance();
        }
        BigNum survivor = x;
        x += two;
        sieve.advance();
        return survivor;
    };
    for (;;) {
        const BigNum first = nextSurvivor(), second = nextSurvivor();
        const BigNum n1 = magnitudeOf(first), n2 = magnitudeOf(second);
        const BigNum a1 = drawBase(n1 - two), a2 = drawBase(n2 - two);
        MillerRabin test1(n1, MontgomeryUse::Paired), test2(n2, MontgomeryUse::Paired);
        auto [firstPasses, secondPasses] = MillerRabin::passRounds(test1, a1, test2, a2);
        if (firstPasses) {
            confirmationBases = drawConfirmationBases(first, {a2});
            return first;
        }
        if (secondPasses) {
            confirmationBases = drawConfirmationBases(second);
            return second;
        }
    }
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

// `search` from odd random starts of `bits` bits until it ends within that
// bit length; normalized.
template <class Search>
BigNum searchFromRandomStarts(int bits, Search search) {
    for (;;) {
        BigNum x = randomBits(bits);
        if (isEven(x)) x--;
        x = search(x);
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

BigNum randomPrime(int bits) {
    return searchFromRandomStarts(bits, [](const BigNum& start) { return searchUpward(start, CandidateFilter::SmallPrimes); });
}

PrimeCandidate randomPrimeCandidate(int bits) {
    PrimeCandidate candidate;
    std::vector<BigNum>& bases = candidate.confirmationBases;
    if (bits >= BasesIndependentFromBits) {
        candidate.value = searchFromRandomStarts(bits, [&bases](const BigNum& start) { return searchInPairs(start, bases); });
        return candidate;
    }
    // The bases are drawn for every number that passes the search's round,
    // where the immediate confirmation of randomPrime draws them.
    candidate.value = searchFromRandomStarts(bits, [&bases](const BigNum& start) {
        return searchFrom(start, CandidateFilter::SmallPrimes, [&bases](const BigNum& x) {
            if (isProbablePrime(x, SearchRounds) == 0) return false;
            bases = drawConfirmationBases(x);
            return true;
        });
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
        auto [first, second] = MillerRabin::passRounds(test, bases[next], test, bases[next + 1]);
        if (!first || !second) return false;
    }
    return next == bases.size() || test.passesRound(bases[next]);
}
