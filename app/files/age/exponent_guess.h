#pragma once
// The public exponent of a private key whose key file holds none (a
// decryption key file keeps d and n only), found among the exponents key
// generators pick: 65537, then the next odd numbers, as the engine's key
// generation tries them.

#include <optional>

#include "bignum/bignum.h"
#include "rsa/prepared_key.h"

namespace age {

// The first of 65537, 65539, ..., 65545 that undoes the private key (a random
// number below n comes back through both), or nothing.
std::optional<BigNum> guessedPublicExponent(const PreparedKey& privateKey);

}  // namespace age
