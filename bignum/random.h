#pragma once
// Random digits for key generation, drawn from the kernel's CSPRNG. A draw is
// 15 uniform bits (0..32767) and becomes one digit unchanged, so bit 15 of a
// drawn digit is always 0. One source serves the whole program (one thread).

#include "bignum/bignum.h"

// Prepares the source; the kernel's generator needs nothing, so it does nothing.
void seedRandom();

// One draw in 0..32767. Throws std::system_error if the kernel refuses to give
// random bytes (never a weaker substitute).
int random15();

// count (>= 1) drawn real digits, then count drawn imaginary digits, in
// ascending order; lengths roundUp4(count), digits above count 0, isComplex 1.
// Failure: {1, 3, 0}.
BigNum randomDigits(int count);

// Four drawn real digits, then four drawn imaginary digits; isComplex 1.
// Failure: {1, 1, 32}.
BigNum randomFourDigits();
