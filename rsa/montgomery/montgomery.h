#pragma once
// Modular exponentiation by Montgomery multiplication, for one odd modulus set
// up once and then used for any number of bases and exponents (every block of
// a key, for instance).

#include <cstdint>

#include "bignum/bignum.h"
#include "rsa/montgomery/montgomery_kernel.h"
#include "rsa/montgomery/montgomery_limbs.h"

class MontgomeryContext {
public:
    // Whether a context can be made for this modulus: its real part is odd
    // (and so non-zero; 1 is allowed and gives 0 for every exponent above 0).
    static bool suits(const BigNum& modulus);

    // Sets up arithmetic modulo the real magnitude of `modulus` (suits() must
    // hold) with the fastest kernel for its size, or with the given one (which
    // must run on this CPU and serve the size). Failure: aError {1, 3, 0}.
    explicit MontgomeryContext(const BigNum& modulus);
    MontgomeryContext(const BigNum& modulus, const MontgomeryKernel& kernel);
    MontgomeryContext(const MontgomeryContext&) = delete;
    MontgomeryContext& operator=(const MontgomeryContext&) = delete;

    // |base|^|exponent| mod m (real parts), normalized: plain, sign +1,
    // roundUp4(reTop() + 1) digits; 1 when the exponent is 0. Works in the
    // context's own scratch, so one context serves one call at a time.
    // Failure: aError {1, 3, 0} for the result's storage.
    BigNum powMod(const BigNum& base, const BigNum& exponent) const;

    const MontgomeryKernel& kernel() const { return kernel_; }

private:
    // Stored residues in storage_, one slot each: m, R^2 mod m, the plain
    // number 1, the accumulator, and the window table of odd powers (x^v at
    // TableSlot + v / 2).
    static constexpr int MaxWindow = 6;
    enum Slot { ModulusSlot, RSquaredSlot, UnitSlot, AccSlot, TableSlot };
    static constexpr int SlotCount = TableSlot + (1 << (MaxWindow - 1));

    uint64_t* slot(int index) const { return storage_.words() + index * shape_.storedWords; }
    uint64_t* scratch() const;
    uint64_t* plainModulus() const;
    uint64_t* plainWork() const;
    void multiply(uint64_t* r, const uint64_t* a, const uint64_t* b) const;
    void reduceOnce(uint64_t* plain) const;
    void setUpPowersOfR() const;
    uint64_t* oddPower(int v) const { return slot(TableSlot + v / 2); }
    void buildTable(const BigNum& base, int window) const;
    void raise(uint64_t* acc, const BigNum& exponent, int window) const;

    const MontgomeryKernel& kernel_;
    const int limbBits_;
    const int modulusBits_;
    const MontgomeryShape shape_;
    LimbBuffer storage_;
    MontgomeryModulus modulus_;
};
