#include "rsa/factor_recovery.h"

#include <algorithm>

#include "rsa/division.h"
#include "rsa/pow_mod.h"
#include "rsa/number_theory.h"
#include "rsa/primes.h"

namespace {

// Each base splits n with probability at least 1/2; this many failures in a
// row mean that e * d - 1 is no multiple of lcm(p - 1, q - 1).
constexpr int BasesTried = 100;
// Miller-Rabin rounds that each recovered factor must pass.
constexpr int PrimeRounds = 20;

BigNum plain(BigNum x) {
    x.normalize();
    return x;
}

// A factor of n above 1 and below n found from base g, with k = 2^t * r and r
// odd: some g^(r * 2^i) is a square root of 1 other than 1 and n - 1, and
// its gcd with n, less one, is a factor. Zero when g finds none.
BigNum factorFromBase(const BigNum& n, const BigNum& r, int t, int g) {
    const BigNum one(1);
    const BigNum nMinus1 = plain(n - one);
    BigNum y = powMod(BigNum(g), r, n);
    if (y == one || y == nMinus1) return BigNum(0);
    for (int i = 0; i < t; ++i) {
        BigNum x = plain(powMod(y, BigNum(2), n));
        if (x == one) return gcd(plain(y - one), n);
        if (x == nMinus1) return BigNum(0);
        y = x;
    }
    return BigNum(0);
}

// Whether e d = 1 modulo prime - 1. A split of n alone does not show that e
// and d are a pair: for a small n a wrong e may split it too.
bool invertsModulo(const BigNum& ed, const BigNum& prime) {
    const BigNum one(1);
    return plain(ed % plain(prime - one)) == one;
}

}  // namespace

bool recoverPrivateKeyParts(const BigNum& n, const BigNum& e, const BigNum& d, PrivateKeyParts& parts) {
    const BigNum one(1);
    const BigNum modulus = plain(n);
    if (modulus.bitLength() < 3 || isEven(modulus)) return false;
    const BigNum ed = plain(e * d);
    BigNum r = plain(ed - one);
    if (isZero(r)) return false;
    int t = 0;
    while (isEven(r)) {
        r = plain(r >> 1);
        ++t;
    }
    for (int g = 2; g < 2 + BasesTried; ++g) {
        BigNum factor = plain(factorFromBase(modulus, r, t, g));
        if (isZero(factor) || factor == one || factor == modulus) continue;
        BigNum other = plain(modulus / factor);
        if (plain(factor * other) != modulus) return false;
        if (!isProbablePrime(factor, PrimeRounds) || !isProbablePrime(other, PrimeRounds)) return false;
        if (!invertsModulo(ed, factor) || !invertsModulo(ed, other)) return false;
        parts.p = factor > other ? factor : other;
        parts.q = factor > other ? other : factor;
        // The factors' search above is variable-time (once per key, on no
        // outside input); the CRT values, which exports write out, are
        // derived in constant time over d's public length.
        const int dBits = std::max(modulus.bitLength(), d.bitLength());
        parts.dP = reduceSecret(d, plain(parts.p - one), dBits);
        parts.dQ = reduceSecret(d, plain(parts.q - one), dBits);
        parts.qInv = inverseModPrime(parts.q, parts.p);
        return !isZero(parts.qInv);
    }
    return false;
}
