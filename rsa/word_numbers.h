#pragma once
// Numbers of a fixed count n of 64-bit words, least significant first, worked
// on in place without allocating: the binary gcd and the binary extended
// Euclidean algorithm run thousands of small steps, each of which would
// otherwise make new BigNums. Signed values are two's complement over the n
// words (the top bit of word n - 1 is the sign); sums and differences wrap
// modulo 2^(64n), so callers size n for their largest value.

#include <cstdint>

namespace word_numbers {

inline bool isEven(const uint64_t* a) { return (a[0] & 1) == 0; }
inline bool isNegative(const uint64_t* a, int n) { return (a[n - 1] >> 63) != 0; }
bool isZero(const uint64_t* a, int n);

// a >= b, both read as unsigned.
bool atLeast(const uint64_t* a, const uint64_t* b, int n);
bool equal(const uint64_t* a, const uint64_t* b, int n);

// a += b and a -= b modulo 2^(64n).
void add(uint64_t* a, const uint64_t* b, int n);
void subtract(uint64_t* a, const uint64_t* b, int n);
// a = -a modulo 2^(64n).
void negate(uint64_t* a, int n);

// a >>= 1 with the sign bit kept: an exact halving of an even signed value.
void halveSigned(uint64_t* a, int n);

// The count of trailing zero bits of a non-zero a.
int trailingZeros(const uint64_t* a, int n);
// a >>= k and a <<= k (bits shifted past either end are lost), read as unsigned.
void shiftDown(uint64_t* a, int n, int k);
void shiftUp(uint64_t* a, int n, int k);

}  // namespace word_numbers
