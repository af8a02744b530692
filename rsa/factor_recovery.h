#pragma once
// The private key's other parts, recovered from the modulus and both
// exponents: the two primes and the CRT values that PKCS#1 keys carry.

#include "bignum/bignum.h"

struct PrivateKeyParts {
    BigNum p, q;  // n = p * q, p > q
    BigNum dP;    // d mod (p - 1)
    BigNum dQ;    // d mod (q - 1)
    BigNum qInv;  // q^-1 mod p, in 0..p-1
};

// Factors n from e * d = 1 (mod lcm(p - 1, q - 1)) with the method of HAC
// 8.2.2 (i), trying the bases 2, 3, 4, ... in turn, and derives the CRT values.
// The search is variable-time: it runs once per key, on the key alone. The
// CRT values are derived in constant time (reduceSecret, inverseModPrime).
// False when n, e and d are not an RSA key of two distinct primes (the
// method finds no factor, the factors do not multiply to n or are not prime,
// or e d is not 1 modulo p - 1 and q - 1).
bool recoverPrivateKeyParts(const BigNum& n, const BigNum& e, const BigNum& d, PrivateKeyParts& parts);
