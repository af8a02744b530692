#pragma once
// Random numbers of an exact bit length, the Miller-Rabin probable-prime test
// with random bases, and the prime search built on them.

#include <vector>

#include "bignum/bignum.h"

// A draw whose real part has exactly `bits` bits (top bit set), unless every
// drawn real digit was 0. Bit 15 of each drawn digit is 0, so zero bits recur
// every 16 positions. The drawn imaginary part is carried along.
BigNum randomBits(int bits);

// Miller-Rabin with `rounds` random bases in 2..n-2 on n = |real part|: 1 if
// every round passed (2, 3 and, with rounds < 1, every odd number above 1
// pass), 0 for 0, 1, even numbers above 2 and composites caught by a round.
int isProbablePrime(const BigNum& number, int rounds);

// How the upward search treats a candidate before its Miller-Rabin round:
// every candidate gets the round, or those with a small odd prime factor other
// than themselves are skipped as composite. Both find the same number.
enum class CandidateFilter { None, SmallPrimes };

// The first number from the odd `start` upward in steps of 2 that passes one
// Miller-Rabin round and then 64 confirmation rounds (which look at its
// magnitude); not normalized (it keeps the start's imaginary part).
BigNum searchUpward(const BigNum& start, CandidateFilter filter);

// A probable prime of exactly `bits` bits (bits >= 2), normalized: the result
// of searchUpward (with the small-prime filter) from an odd random start; a
// search that leaves the bit length starts afresh from a new draw.
BigNum randomPrime(int bits);

// A number that passed the search's single round, with the bases of its
// confirmation rounds drawn (as many and in the order that rounds which all
// pass would draw them) but not yet tried, so that the rounds can wait until
// the number is known to be wanted while the random draws keep their order.
struct PrimeCandidate {
    BigNum value;  // normalized
    std::vector<BigNum> confirmationBases;
};

// randomPrime with the confirmation rounds left to passesConfirmation: the
// first candidate from an odd random start that passes one round, its
// confirmation bases drawn as soon as it passed; a search that leaves the bit
// length starts afresh from a new draw.
PrimeCandidate randomPrimeCandidate(int bits);

// Whether the candidate passes the Miller-Rabin round of each of its bases.
bool passesConfirmation(const PrimeCandidate& candidate);
