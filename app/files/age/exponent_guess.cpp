#include "app/files/age/exponent_guess.h"

#include "app/files/age/rsa_bytes.h"
#include "app/files/age/symmetric.h"
#include "rsa/pow_mod.h"

namespace age {

namespace {

constexpr int FirstGuessedExponent = 65537;
constexpr int GuessedExponents = 5;

// Whether e undoes the private key: a random number below n comes back
// through both.
bool exponentUndoes(const PreparedKey& privateKey, const BigNum& e) {
    unsigned char bytes[32];
    fillRandom(bytes);
    const BigNum m = numberOfBigEndian(bytes);
    return privateKey.power(PowerMod(privateKey.modulus())(m, e)) == m;
}

}  // namespace

std::optional<BigNum> guessedPublicExponent(const PreparedKey& privateKey) {
    for (int i = 0; i < GuessedExponents; ++i) {
        const BigNum e(FirstGuessedExponent + 2 * i);
        if (exponentUndoes(privateKey, e)) return e;
    }
    return std::nullopt;
}

}  // namespace age
