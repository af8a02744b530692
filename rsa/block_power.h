#pragma once
// The exponentiation that every block of one engine call goes through.

#include <memory>

#include "bignum/bignum.h"
#include "rsa/crt_key.h"
#include "rsa/pow_mod.h"

// powMod(block, exponent, modulus), digit for digit, for one key: through the
// key's primes when they are known (a CrtKey), else through PowerMod. A CRT
// result that fails its check is computed again the plain way. Immutable
// after construction; calls may run on several threads at once.
class BlockPower {
public:
    // Failure: aError for storage.
    BlockPower(const BigNum& modulus, const BigNum& exponent, std::shared_ptr<const CrtKey> crt = nullptr);

    BigNum operator()(const BigNum& block) const;

private:
    PowerMod power_;
    BigNum exponent_;
    std::shared_ptr<const CrtKey> crt_;
};
