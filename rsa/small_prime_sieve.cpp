#include "rsa/small_prime_sieve.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

using PrimeTable = std::array<uint16_t, SmallPrimeSieve::PrimeCount>;

// The odd primes below Bound in increasing order, by the sieve of Eratosthenes
// at compile time.
constexpr PrimeTable oddPrimesBelowBound() {
    constexpr int bound = SmallPrimeSieve::Bound;
    std::array<bool, bound> composite{};
    PrimeTable primes{};
    int count = 0;
    for (int n = 3; n < bound; n += 2) {
        if (composite[n]) continue;
        primes[count++] = static_cast<uint16_t>(n);
        for (long long m = static_cast<long long>(n) * n; m < bound; m += 2 * n) composite[m] = true;
    }
    return count == SmallPrimeSieve::PrimeCount ? primes : PrimeTable{};
}

constexpr PrimeTable Primes = oddPrimesBelowBound();
static_assert(Primes.front() == 3 && Primes.back() == 65521, "PrimeCount must count the odd primes below Bound");

// floor((2^64 - 1) / p) for each prime, for division by multiplication.
constexpr std::array<uint64_t, SmallPrimeSieve::PrimeCount> reciprocalsOf(const PrimeTable& primes) {
    std::array<uint64_t, SmallPrimeSieve::PrimeCount> reciprocals{};
    for (std::size_t i = 0; i < primes.size(); ++i) reciprocals[i] = UINT64_MAX / primes[i];
    return reciprocals;
}

constexpr std::array<uint64_t, SmallPrimeSieve::PrimeCount> Reciprocals = reciprocalsOf(Primes);

// v mod p for any 64-bit v: with m = floor((2^64 - 1) / p), q = floor(v m / 2^64)
// exceeds v / p - 2, so v - q p is below 2p and one subtraction is left.
uint64_t reduce(uint64_t v, uint64_t p, uint64_t m) {
    const uint64_t q = static_cast<uint64_t>((static_cast<unsigned __int128>(v) * m) >> 64);
    const uint64_t r = v - q * p;
    return r >= p ? r - p : r;
}

// The value of a real part of at most 62 bits.
int64_t valueOf(const BigNum& x) {
    uint64_t magnitude = 0;
    for (int i = 3; i >= 0; --i) magnitude = (magnitude << 16) | static_cast<uint64_t>(digitAt(x, i));
    return x.reSign < 0 ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

}  // namespace

SmallPrimeSieve::SmallPrimeSieve(const BigNum& start) {
    residuesOfMagnitude(start);
    if (start.reSign < 0) {
        for (std::size_t k = 0; k < Primes.size(); ++k)
            if (residues_[k] != 0) residues_[k] = static_cast<uint16_t>(Primes[k] - residues_[k]);
    }
    valueKnown_ = start.bitLength() <= 62;
    if (valueKnown_) windowValue_ = valueOf(start);
    sieveWindow();
}

// Horner's rule over chunks of three digits (48 bits) from the top: a residue
// is below 2^16, so residue * 2^48 + chunk stays below 2^64. The first chunk
// takes the digits left over at the top. The chunks are cut once; a group of
// primes then runs through them side by side, their residues in registers, so
// that the steps of different primes overlap.
void SmallPrimeSieve::residuesOfMagnitude(const BigNum& x) {
    const int top = x.reTop();
    std::vector<uint64_t> chunks;
    for (int low = top - top % 3; low >= 0; low -= 3) {
        uint64_t chunk = 0;
        for (int i = std::min(low + 2, top); i >= low; --i) chunk = (chunk << 16) | static_cast<uint64_t>(digitAt(x, i));
        chunks.push_back(chunk);
    }
    constexpr std::size_t Group = 8;
    std::size_t k = 0;
    for (; k + Group <= Primes.size(); k += Group) {
        uint64_t residue[Group] = {};
        for (const uint64_t chunk : chunks) {
#pragma GCC unroll 8
            for (std::size_t j = 0; j < Group; ++j)
                residue[j] = reduce((residue[j] << 48) | chunk, Primes[k + j], Reciprocals[k + j]);
        }
        for (std::size_t j = 0; j < Group; ++j) residues_[k + j] = static_cast<uint16_t>(residue[j]);
    }
    for (; k < Primes.size(); ++k) {
        uint64_t residue = 0;
        for (const uint64_t chunk : chunks) residue = reduce((residue << 48) | chunk, Primes[k], Reciprocals[k]);
        residues_[k] = static_cast<uint16_t>(residue);
    }
}

void SmallPrimeSieve::advance() {
    if (++index_ < Window) return;
    // The next window starts 2 * Window above this one.
    for (std::size_t k = 0; k < Primes.size(); ++k)
        residues_[k] = static_cast<uint16_t>(reduce(residues_[k] + 2 * Window, Primes[k], Reciprocals[k]));
    windowValue_ += 2 * Window;  // meaningful only while valueKnown_; far from overflow then
    index_ = 0;
    sieveWindow();
}

// Candidate i of the window is s + 2i for the first candidate s. With s = r
// (mod p), p divides s + 2i exactly when 2i = t (mod p) for t = -r mod p: the
// first such i is t / 2 for an even t and (t + p) / 2 for an odd one, found
// without a division.
void SmallPrimeSieve::sieveWindow() {
    struck_.fill(0);
    for (std::size_t k = 0; k < Primes.size(); ++k) {
        const uint32_t p = Primes[k];
        const uint32_t t = residues_[k] == 0 ? 0 : p - residues_[k];
        const uint32_t first = (t & 1) != 0 ? (t + p) / 2 : t / 2;
        for (uint32_t i = first; i < Window; i += p) struck_[i] = 1;
    }
    keepSmallPrimes();
}

// A candidate whose magnitude is one of the primes was struck by that prime
// alone, which is no proof: it is left in. Only windows near 0 hold such.
void SmallPrimeSieve::keepSmallPrimes() {
    if (!valueKnown_ || windowValue_ >= Bound || windowValue_ + 2 * Window <= -Bound) return;
    for (int i = 0; i < Window; ++i) {
        const int64_t value = windowValue_ + 2 * i;
        const int64_t magnitude = value < 0 ? -value : value;
        if (magnitude < 3 || magnitude >= Bound) continue;
        if (std::binary_search(Primes.begin(), Primes.end(), magnitude)) struck_[i] = 0;
    }
}
