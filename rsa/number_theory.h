#pragma once
// Greatest common divisor, least common multiple and modular inverse of the
// real parts, for key generation; and the two reductions that derive a
// private key's CRT values in constant time.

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

// The functions below run in a time and with memory accesses that depend on
// the lengths they are given, never on the values: they derive private
// values. gcd, lcm and invMod above do not (they branch on the bits).

// |x| mod |m| for |x| below 2^publicBits and m above 0, normalized: x's bits
// from the top of its public length taken in one at a time, each step a
// doubling and a masked subtraction of m.
BigNum reduceSecret(const BigNum& x, const BigNum& m, int publicBits);

// x^-1 mod p for an odd prime p and x not a multiple of it, normalized:
// x^(p-2) mod p (Fermat), by the constant-time exponentiation.
BigNum inverseModPrime(const BigNum& x, const BigNum& p);
