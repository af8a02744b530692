#pragma once
// The exponentiation that every block of one engine call goes through.

#include <memory>
#include <optional>

#include "bignum/bignum.h"
#include "rsa/crt_key.h"
#include "rsa/pow_mod.h"

// powMod(block, exponent, modulus), digit for digit, for one key: through the
// key's primes when they are known (a CrtKey), else through PowerMod. A CRT
// result that fails its check is computed again the plain way. A private
// exponent (longer than half the modulus) always takes a constant-time path;
// a public one the fastest (variable-time on purpose: public data only).
// Immutable after construction; calls may run on several threads at once.
class BlockPower {
public:
    // Failure: aError for storage.
    BlockPower(const BigNum& modulus, const BigNum& exponent, std::shared_ptr<const CrtKey> crt = nullptr);

    // The BlockPower for a key: by CRT when the exponent is longer than half
    // the modulus (a private exponent, where two half-size exponentiations
    // pay) and the key's primes can be recovered (CrtKey::recover, told the
    // public exponent when publicExponentText is hexadecimal; null or any
    // other text is no help but no failure either), else the plain way.
    static BlockPower forKey(const BigNum& modulus, const BigNum& exponent, const char* publicExponentText);

    BigNum operator()(const BigNum& block) const;

private:
    BigNum throughPrimes(const BigNum& block) const;

    BigNum exponent_;
    std::shared_ptr<const CrtKey> crt_;
    // The plain way, set up only without a CrtKey: one with a key falls back
    // on the key's own. secret_ is set for a private exponent.
    std::optional<PowerMod> power_;
    std::optional<SecretExponent> secret_;
};
