#pragma once
// Decryption by the Chinese remainder theorem for a private key given as
// (n, d) alone: the primes follow from n, d and the public exponent e (HAC
// 8.2.2), which is either known or one of the first few the key generator
// picks. Two half-size exponentiations and Garner's recombination then give
// c^d mod n in about a third of the time of one full-size exponentiation.
//
// Every step that touches d, the primes or the CRT values runs in a time and
// with memory accesses that depend on the key's size only, not on those
// values nor on c: fixed-window exponentiations with masked table reads,
// Garner's recombination by Montgomery products, and base blinding. The
// search for the primes runs once per key, on no outside input, and is
// variable-time (factor_recovery.h).

#include <memory>
#include <optional>

#include "bignum/bignum.h"
#include "rsa/blinding.h"
#include "rsa/factor_recovery.h"
#include "rsa/montgomery/montgomery_params.h"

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
    // result fails its check: raised to e again it must give c mod n, so a
    // fault in one half never reaches the output. Failure: aError for
    // storage, std::system_error when no random bytes come for the blinding.
    std::optional<BigNum> decrypt(const BigNum& c) const;
    // The same into a record made by resultRecord() (true), or false when the
    // check fails. Neither the work nor the allocation depends on the
    // result's length (a BigNum is copied at its length, so the caller
    // returns this record itself).
    bool decryptInto(const BigNum& c, BigNum& result) const;
    BigNum resultRecord() const;

    // The same by one full-size exponentiation (fixed windows, no blinding),
    // for a result that failed its check.
    BigNum decryptPlain(const BigNum& c) const;

private:
    void garner(uint64_t* m, const uint64_t* m1, const uint64_t* m2, MontgomeryWorkspace& workP) const;
    bool passesCheck(const uint64_t* m, const uint64_t* reducedC, MontgomeryWorkspace& workN) const;

    BigNum n_, e_;
    PrivateKeyParts parts_;
    MontgomeryParams modP_, modQ_;  // p and q are odd primes
    MontgomeryParams modN_;
    SecretExponent d_, dP_, dQ_;
    int nWords_, pWords_;           // 64-bit words of n and of p (q has no more)
    LimbBuffer primes_;             // p, then q, pWords_ words each
    LimbBuffer qInverse_;           // q^-1 R mod p, a stored residue of modP_
    Blinding blinding_;
};
