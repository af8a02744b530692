#pragma once
// Greatest common divisor, least common multiple and modular inverse of the
// real parts, for key generation.

#include "bignum/bignum.h"

// Greatest common divisor of |a| and |b| (binary method). With a zero operand
// it is the other operand's magnitude, normalized (0 when both are zero).
BigNum gcd(const BigNum& a, const BigNum& b);

// a * b / gcd(a, b), for non-zero a and b.
BigNum lcm(const BigNum& a, const BigNum& b);

// An r with r * |x| = 1 (mod |y|) by the binary extended Euclidean algorithm,
// or 0 when gcd(x, y) != 1 or either operand is 0. r is not fully reduced: it
// may be |y| or more, or negative (|y| is added once to a negative value).
BigNum invMod(const BigNum& x, const BigNum& y);
