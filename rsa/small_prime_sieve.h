#pragma once
// Trial division of a run of candidates x, x + 2, x + 4, ... by the odd primes
// below 2^16, done cheaply: the residues of x modulo those primes are computed
// once (and then stepped a window ahead), and a window of candidates at a time
// is sieved, each prime striking out every p-th candidate, instead of dividing
// each big candidate.

#include <array>
#include <cstdint>

#include "bignum/bignum.h"

class SmallPrimeSieve {
public:
    static constexpr int Bound = 1 << 16;
    static constexpr int PrimeCount = 6541;  // odd primes below Bound

    // Starts at the real part of `start`, with its sign.
    explicit SmallPrimeSieve(const BigNum& start);

    // Whether the current candidate is divisible by one of the primes other
    // than its own magnitude, which proves that magnitude composite or 0 (a
    // candidate that is plus or minus one of the primes is not rejected).
    bool hasSmallFactor() const { return struck_[index_] != 0; }

    // Moves on to the candidate 2 above.
    void advance();

private:
    static constexpr int Window = 2048;  // candidates sieved at a time

    void residuesOfMagnitude(const BigNum& x);
    void sieveWindow();
    void keepSmallPrimes();

    // Residues of the window's first candidate modulo each prime.
    std::array<uint16_t, PrimeCount> residues_;
    // struck_[i] != 0: candidate i of the window has a factor among the primes.
    std::array<uint8_t, Window> struck_;
    int index_ = 0;
    // The window's first candidate, when the start's magnitude has at most 62
    // bits: only candidates near 0 can be one of the primes or its negative.
    int64_t windowValue_ = 0;
    bool valueKnown_ = false;
};
