#pragma once
// RSA key pairs made with GMP from a seeded generator, so engine tests get keys
// of any size at once and reproducibly: two primes of about half the size
// (mpz_nextprime from random starts with the top two bits set), a modulus of
// exactly `bits` bits, e = 65537, d = e^-1 mod lcm(p - 1, q - 1).

#include <gmpxx.h>

#include <map>
#include <mutex>
#include <random>
#include <string>
#include <utility>

#include "testing/gmp_support.h"

struct GmpKeyPair {
    int bits = 0;
    mpz_class p, q, n, e, d;
    // The key texts as the engine reads them (upper-case hexadecimal).
    std::string modulusHex() const { return hexOf(n); }
    std::string publicHex() const { return hexOf(e); }
    std::string privateHex() const { return hexOf(d); }
};

// A random number of exactly `bits` bits (bits >= 2) whose top two bits are set.
inline mpz_class randomTopTwoBits(std::mt19937_64& rng, int bits) {
    mpz_class v = 0;
    for (int i = 0; i < bits; i += 32) {
        v = (v << 32) + static_cast<unsigned long>(rng() & 0xFFFFFFFF);
    }
    v >>= (((bits + 31) / 32) * 32 - bits);
    mpz_setbit(v.get_mpz_t(), bits - 1);
    mpz_setbit(v.get_mpz_t(), bits - 2);
    return v;
}

// The next prime from a random start of `bits` bits, if it still has `bits` bits.
inline mpz_class primeOfBits(std::mt19937_64& rng, int bits) {
    for (;;) {
        mpz_class p;
        mpz_class start = randomTopTwoBits(rng, bits);
        mpz_nextprime(p.get_mpz_t(), start.get_mpz_t());
        if (mpz_sizeinbase(p.get_mpz_t(), 2) == static_cast<size_t>(bits)) return p;
    }
}

// A key pair whose modulus has exactly `bits` bits (bits >= 20).
inline GmpKeyPair makeGmpKeyPair(int bits, std::mt19937_64& rng) {
    for (;;) {
        GmpKeyPair key;
        key.bits = bits;
        key.p = primeOfBits(rng, bits / 2);
        key.q = primeOfBits(rng, bits - bits / 2);
        if (key.p == key.q) continue;
        key.n = key.p * key.q;
        key.e = 65537;
        mpz_class pMinus1 = key.p - 1, qMinus1 = key.q - 1, lambda;
        mpz_lcm(lambda.get_mpz_t(), pMinus1.get_mpz_t(), qMinus1.get_mpz_t());
        if (mpz_invert(key.d.get_mpz_t(), key.e.get_mpz_t(), lambda.get_mpz_t()) == 0) continue;
        if (mpz_sizeinbase(key.n.get_mpz_t(), 2) == static_cast<size_t>(bits)) return key;
    }
}

// The key pair of `bits` bits made from the generator seeded with seed + bits,
// made once in a process and then shared by every test that asks again.
inline const GmpKeyPair& sharedGmpKeyPair(int bits, unsigned long long seed) {
    static std::mutex guard;
    static std::map<std::pair<int, unsigned long long>, GmpKeyPair> made;
    std::lock_guard<std::mutex> lock(guard);
    auto found = made.find({bits, seed});
    if (found == made.end()) {
        std::mt19937_64 rng(seed + static_cast<unsigned long long>(bits));
        found = made.emplace(std::pair(bits, seed), makeGmpKeyPair(bits, rng)).first;
    }
    return found->second;
}
