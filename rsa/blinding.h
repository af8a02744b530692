#pragma once
// Base blinding for one RSA key (n, e): a decryption raises c r^e instead of
// c and multiplies the result by r^-1, so that the values the private
// exponent meets are random and unrelated to c. The pair (r^e, r^-1) is
// squared after each use, which makes it (r^2)^e, r^-2, and drawn afresh
// after UsesPerDraw uses (a random r, its inverse found on r s for another
// random s, so that even the inversion never sees r).

#include <cstdint>
#include <mutex>

#include "bignum/bignum.h"
#include "rsa/montgomery/montgomery_params.h"

class Blinding {
public:
    // modN must outlive the object. Failure: aError {1, 3, 0}.
    Blinding(const MontgomeryParams& modN, const BigNum& n, const BigNum& e);
    Blinding(const Blinding&) = delete;
    Blinding& operator=(const Blinding&) = delete;

    // The next pair as stored residues of modN in Montgomery form (r^e R and
    // r^-1 R, storedWords() words each). Safe on several threads at once.
    // Failure: aError for storage, std::system_error when the kernel gives
    // no random bytes.
    void next(uint64_t* forward, uint64_t* inverse, MontgomeryWorkspace& w) const;

private:
    static constexpr int UsesPerDraw = 128;
    void draw(MontgomeryWorkspace& w) const;
    void randomBelowModulus(uint64_t* words) const;

    const MontgomeryParams& modN_;
    const BigNum n_, e_;
    const int words_;  // 64-bit words of n
    mutable std::mutex mutex_;
    mutable LimbBuffer pair_;  // r^e R, then r^-1 R
    mutable int uses_ = UsesPerDraw;
};
