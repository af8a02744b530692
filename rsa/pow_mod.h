#pragma once
// Modular exponentiation on the real parts of BigNums.

#include <optional>

#include "bignum/bignum.h"
#include "rsa/montgomery/montgomery_params.h"

// x^|y| mod m, normalized; 1 whenever y is 0, whatever m is. Its products
// follow y's bits (sliding windows): variable-time on purpose, for public
// exponents; a private one goes through PowerMod::secret.
BigNum powMod(const BigNum& x, const BigNum& y, const BigNum& m);

// The same by square-and-multiply from the low end of the exponent: one
// fftProduct and one remainder per step, the base not reduced beforehand. The
// reference that every faster path of powMod must match digit for digit.
BigNum powModReference(const BigNum& x, const BigNum& y, const BigNum& m);

// powMod for one modulus, decided and set up once: an odd modulus takes
// Montgomery multiplication, any other (0 among them) the reference. Nothing
// changes after construction; a call writes only its workspace, so calls may
// run on several threads at once, each with its own workspace.
class PowerMod {
public:
    using Workspace = MontgomeryWorkspace;

    // Failure: aError {1, ...} for storage.
    explicit PowerMod(const BigNum& modulus);

    // powMod(base, exponent, modulus), digit for digit.
    BigNum operator()(const BigNum& base, const BigNum& exponent, Workspace& workspace) const;
    BigNum operator()(const BigNum& base, const BigNum& exponent) const;

    // The same for a private exponent, in constant time (fixed windows over
    // the exponent's public length, MontgomeryParams::powModSecret); an even
    // modulus, which no key has, takes the reference, which is not. Gives 0,
    // not 1, for the exponent 0 modulo 1.
    BigNum secret(const BigNum& base, const SecretExponent& exponent) const;

private:
    BigNum modulus_;
    std::optional<MontgomeryParams> montgomery_;
};
