#pragma once
// Decryption by the Chinese remainder theorem for a private key given as
// (n, d) alone: the primes follow from n, d and the public exponent e (HAC
// 8.2.2), which is either known or one of the first few the key generator
// picks. Two half-size exponentiations and Garner's recombination then give
// c^d mod n in about a third of the time of one full-size exponentiation.

#include <memory>
#include <optional>

#include "bignum/bignum.h"
#include "rsa/factor_recovery.h"
#include "rsa/montgomery/montgomery_params.h"
#include "rsa/pow_mod.h"

class CrtKey {
public:
    // The key (|n|, |d|) with its primes, recovered with the public exponent
    // when one is given and otherwise with 65537, 65539, ... (the first
    // exponents the key generator tries); nullptr when none of them factors n.
    // The last few keys are remembered, found or not, so that each costs the
    // search once per process. Failure: aError for storage.
    static std::shared_ptr<const CrtKey> recover(const BigNum& n, const BigNum& d, const BigNum* publicExponent);

    // A key of modulus |n| and exponents e, d with the given parts, trusted
    // as they are (decrypt checks every result).
    CrtKey(const BigNum& n, const BigNum& e, const BigNum& d, const PrivateKeyParts& parts);

    // |c|^|d| mod |n|, digit for digit what powMod gives, or nothing when the
    // result fails its check: raised to e again it must give c mod n.
    std::optional<BigNum> decrypt(const BigNum& c) const;

    // powMod modulo the key's n, the plain way.
    const PowerMod& modulusPower() const { return modN_; }

private:
    BigNum n_, e_, d_;
    PrivateKeyParts parts_;
    MontgomeryParams modP_, modQ_;  // p and q are odd primes
    PowerMod modN_;
};
