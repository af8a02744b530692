#pragma once
// Plain multi-limb arithmetic for setting up Montgomery parameters and for moving
// numbers in and out of them; none of it runs inside an exponentiation loop.
//
// A plain limb number is n words of `bits` bits each (52 or 64), least
// significant first, every word below 2^bits.

#include <cstdint>

#include "bignum/bignum.h"

// 64-bit words from the engine's allocation primitive, 64-byte aligned, owned.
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
};

// -m0^-1 mod 2^bits, for odd m0 below 2^bits.
uint64_t negativeInverse(uint64_t m0, int bits);

// a >= b over n limbs.
bool atLeast(const uint64_t* a, const uint64_t* b, int n);

// a += b over n limbs of `bits` bits; returns the carry out of the top limb.
bool addLimbs(uint64_t* a, const uint64_t* b, int n, int bits);

// r = a * k over n limbs of `bits` bits, for k below 2^bits and a product
// below 2^(n*bits).
void multiplyByLimb(uint64_t* r, const uint64_t* a, uint64_t k, int n, int bits);

// a -= b over n limbs of `bits` bits; requires a >= b.
void subtractLimbs(uint64_t* a, const uint64_t* b, int n, int bits);

// r = (2r + bit) mod m over n limbs; requires r < m.
void shiftInBit(uint64_t* r, int bit, const uint64_t* m, int n, int bits);

// The real magnitude of x as n limbs; it must be below 2^(n*bits).
void limbsOf(uint64_t* out, const BigNum& x, int n, int bits);

// n limbs holding a number below 2^(n*bits) that is congruent to |x| modulo m
// (the real part of x; m has n limbs, 0 < m < 2^(n*bits)): |x| itself when it
// fits, else |x| mod m.
void congruentLimbs(uint64_t* out, const BigNum& x, const uint64_t* m, int n, int bits);

// The plain number x of n limbs as a normalized BigNum: plain, sign +1,
// roundUp4(reTop() + 1) digits. Failure: aError {1, 3, 0}.
BigNum bigNumFromLimbs(const uint64_t* x, int n, int bits);
