#pragma once
// Steps of key generation that can be called on their own (generateKeys itself
// is declared with the other entry operations in rsa/engine.h).

#include "bignum/bignum.h"

// For distinct primes p and q, with L = lcm(p - 1, q - 1): e is the first odd
// number from 65537 upward that is coprime to L and whose inverse d from
// invMod is accepted (d not 0, d != e, d * e mod L = 1). Stores e and d.
void choosePublicAndPrivate(const BigNum& p, const BigNum& q, BigNum& e, BigNum& d);

// Pairwise consistency check of a key pair with an n of keyBits bits: a random
// block of keyBits - 1 bits, raised to e and then to d modulo n, must come back
// unchanged. A pair built on a composite that passed the prime test almost
// always fails it (a Carmichael number can pass for the block drawn).
bool passesPairwiseCheck(const BigNum& e, const BigNum& d, const BigNum& n, int keyBits);
