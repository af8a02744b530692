#pragma once
// Plain multi-limb arithmetic for setting up Montgomery parameters and for moving
// numbers in and out of them; none of it runs inside an exponentiation loop.
//
// A plain limb number is n words of `bits` bits each (52 or 64), least
// significant first, every word below 2^bits.

#include <cstdint>

#include "bignum/bignum.h"

// 64-bit words from the engine's allocation primitive, 64-byte aligned, owned,
// and wiped when they go: they hold the values of private-key operations.
// Failure: aError {1, 3, 0}, as for a sized BigNum.
class LimbBuffer {
public:
    explicit LimbBuffer(int words);
    ~LimbBuffer();
    LimbBuffer(const LimbBuffer&) = delete;
    LimbBuffer& operator=(const LimbBuffer&) = delete;
    uint64_t* words() const { return words_; }

private:
    double* block_;
    uint64_t* words_;
    int count_;
};

// -m0^-1 mod 2^bits, for odd m0 below 2^bits.
uint64_t negativeInverse(uint64_t m0, int bits);

// a >= b over n limbs.
bool atLeast(const uint64_t* a, const uint64_t* b, int n);

// The functions from here on run in a time and with memory accesses that
// depend on the sizes only, never on the values: they handle private values.

// a = a - m when carry is set (a stands for a + 2^(n*bits)) or a >= m, else
// a unchanged; the result is below m when a + carry * 2^(n*bits) < 2m.
void subtractIfAtLeastSecret(uint64_t* a, bool carry, const uint64_t* m, int n, int bits);

// out = table entry `index` (entries of `words` words each, one after the
// other), reading every word of every entry.
void selectEntry(uint64_t* out, const uint64_t* table, int entries, int words, int index);

// The number of n limbs of inBits bits as outCount limbs of outBits bits
// (both 52 or 64); it must fit, or the bits above are dropped.
void repackLimbs(uint64_t* out, int outBits, int outCount, const uint64_t* in, int inBits, int inCount);

// a += b over n limbs of `bits` bits; returns the carry out of the top limb.
bool addLimbs(uint64_t* a, const uint64_t* b, int n, int bits);

// r = a * k over n limbs of `bits` bits, for k below 2^bits and a product
// below 2^(n*bits).
void multiplyByLimb(uint64_t* r, const uint64_t* a, uint64_t k, int n, int bits);

// a -= b over n limbs of `bits` bits; requires a >= b.
void subtractLimbs(uint64_t* a, const uint64_t* b, int n, int bits);

// r = (2r + bit) mod m over n limbs; requires r < m. Constant-time.
void shiftInBit(uint64_t* r, int bit, const uint64_t* m, int n, int bits);

// The real magnitude of x as n limbs; it must be below 2^(n*bits). Reads
// every allocated digit below n*bits, whatever their values.
void limbsOf(uint64_t* out, const BigNum& x, int n, int bits);

// n limbs holding a number below 2^(n*bits) that is congruent to |x| modulo m
// (the real part of x; m has n limbs, 0 < m < 2^(n*bits)): |x| itself when it
// fits, else |x| mod m.
void congruentLimbs(uint64_t* out, const BigNum& x, const uint64_t* m, int n, int bits);

// The plain number x of n limbs as a normalized BigNum: plain, sign +1,
// roundUp4(reTop() + 1) digits. Failure: aError {1, 3, 0}.
BigNum bigNumFromLimbs(const uint64_t* x, int n, int bits);

// Digits that n limbs of `bits` bits hold.
inline int digitsOfLimbs(int n, int bits) { return (n * bits + 15) / 16; }

// bigNumFromLimbs into a record made as BigNum(digitsOfLimbs(n, bits), 0, 4,
// 0) (or one with more real digits allocated, none of them in use by another
// record): every digit written, the top one found by masks, only reLen
// then set to the normalized length. Allocates nothing.
void setFromLimbs(BigNum& result, const uint64_t* x, int n, int bits);
