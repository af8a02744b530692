#pragma once
// Long division and modular exponentiation on the real parts of BigNums.

#include "bignum/bignum.h"

// trunc(|a| / |m|), normalized. A divisor whose real part is zero raises
// {3, 8, 0}.
BigNum operator/(const BigNum& a, const BigNum& m);
// |a| mod |m|, normalized, except that a dividend below the divisor comes back
// as an unchanged copy. A divisor whose real part is zero raises {3, 8, 0}.
BigNum operator%(const BigNum& a, const BigNum& m);
// x^|y| mod m, normalized; 1 whenever y is 0, whatever m is.
BigNum powMod(const BigNum& x, const BigNum& y, const BigNum& m);
// The same by square-and-multiply from the low end of the exponent: one
// fftProduct and one remainder per step, the base not reduced beforehand. The
// reference that every faster path of powMod must match digit for digit.
BigNum powModReference(const BigNum& x, const BigNum& y, const BigNum& m);
