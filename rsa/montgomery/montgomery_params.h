#pragma once
// Modular exponentiation by Montgomery multiplication. MontgomeryParams holds
// what one odd modulus fixes (set up once, never changed afterwards); a
// MontgomeryWorkspace holds what one exponentiation writes. One set of
// parameters serves any number of calls, on any number of threads at once as
// long as each call has a workspace of its own.

#include <cstdint>
#include <memory>
#include <utility>

#include "bignum/bignum.h"
#include "rsa/montgomery/montgomery_kernel.h"
#include "rsa/montgomery/montgomery_limbs.h"

class MontgomeryParams;

// The accumulator, the window table of odd powers, the kernel's scratch and a
// plain number to work in, for one exponentiation at a time. Starts empty and
// grows to what the parameters it is used with need.
class MontgomeryWorkspace {
public:
    MontgomeryWorkspace() = default;
    MontgomeryWorkspace(const MontgomeryWorkspace&) = delete;
    MontgomeryWorkspace& operator=(const MontgomeryWorkspace&) = delete;

private:
    friend class MontgomeryParams;
    static constexpr int MaxWindow = 6;
    enum Slot { AccSlot, SpareSlot, TableSlot };
    static constexpr int SlotCount = TableSlot + (1 << (MaxWindow - 1));

    // Makes room for the shape; failure: aError {1, 3, 0}.
    void fit(const MontgomeryShape& shape);
    uint64_t* slot(int index) const { return buffer_->words() + index * storedWords_; }
    uint64_t* acc() const { return slot(AccSlot); }
    uint64_t* spare() const { return slot(SpareSlot); }
    uint64_t* oddPower(int v) const { return slot(TableSlot + v / 2); }
    uint64_t* power(int v) const { return slot(TableSlot + v); }  // fixed windows: every power
    uint64_t* scratch() const { return slot(SlotCount); }
    uint64_t* plain() const { return scratch() + scratchWords_; }  // 2n limbs

    std::unique_ptr<LimbBuffer> buffer_;
    int words_ = 0;
    int storedWords_ = 0;
    int scratchWords_ = 0;
};

// How the products of a set of parameters mostly run: one at a time (each
// waits for the one before, as in one exponentiation), or two at a time
// (powModPair), which lets a kernel pick a shape for throughput.
enum class MontgomeryUse { Alone, Paired };

class MontgomeryParams {
public:
    // Whether parameters can be made for this modulus: its real part is odd
    // (and so non-zero; 1 is allowed and gives 0 for every exponent above 0).
    static bool suits(const BigNum& modulus);

    // Sets up arithmetic modulo the real magnitude of `modulus` (suits() must
    // hold) with the fastest kernel for its size, or with the given one (which
    // must run on this CPU and serve the size). Failure: aError {1, 3, 0}.
    explicit MontgomeryParams(const BigNum& modulus, MontgomeryUse use = MontgomeryUse::Alone);
    MontgomeryParams(const BigNum& modulus, const MontgomeryKernel& kernel, MontgomeryUse use = MontgomeryUse::Alone);
    MontgomeryParams(const MontgomeryParams&) = delete;
    MontgomeryParams& operator=(const MontgomeryParams&) = delete;

    // |base|^|exponent| mod m (real parts), normalized: plain, sign +1,
    // roundUp4(reTop() + 1) digits; 1 when the exponent is 0. Writes only the
    // workspace. Failure: aError {1, 3, 0} for storage.
    BigNum powMod(const BigNum& base, const BigNum& exponent, MontgomeryWorkspace& workspace) const;
    // The same in a workspace of its own.
    BigNum powMod(const BigNum& base, const BigNum& exponent) const;

    // |a| * |b| mod m for |a| and |b| below m, normalized. Failure: aError {1, 3, 0}.
    BigNum multiplyMod(const BigNum& a, const BigNum& b, MontgomeryWorkspace& workspace) const;

    // Whether powModPair can take these two: one kernel, one shape.
    static bool canPair(const MontgomeryParams& first, const MontgomeryParams& second);
    // Whether it also pays: the kernel interleaves pairs. Without that, two
    // powMod calls do fewer products (sliding windows instead of fixed ones).
    static bool pairingPays(const MontgomeryParams& first, const MontgomeryParams& second) {
        return canPair(first, second) && first.kernel_.interleavesPairs();
    }

    // x1^|e1| mod m1 and x2^|e2| mod m2 (the moduli of p1 and p2), each
    // exactly as powMod gives it, computed side by side so that the kernel
    // can interleave the two products of every step (multiplyPair). Fixed
    // windows over the longer exponent, the shorter one read with zero bits
    // above its top. Requires canPair(p1, p2). Failure: aError {1, 3, 0}.
    static std::pair<BigNum, BigNum> powModPair(const MontgomeryParams& p1, const BigNum& x1, const BigNum& e1,
                                                MontgomeryWorkspace& w1, const MontgomeryParams& p2,
                                                const BigNum& x2, const BigNum& e2, MontgomeryWorkspace& w2);

private:
    // Residues in the kernel's storage order, one slot each: the working
    // modulus that products reduce by, the modulus m itself, R^2 and R^3
    // modulo the working modulus, and the plain number 1; then both moduli as
    // plain limbs. The working modulus is m, or m * (-m^-1 mod 2^limbBits)
    // when the kernel runs faster with an all-ones lowest limb: a multiple of
    // m, so every residue modulo it is one modulo m too, and only the last
    // product of a calculation (with the plain 1, on the way out) reduces
    // modulo m itself.
    enum Slot { WorkingSlot, ExactSlot, RSquaredSlot, RCubedSlot, UnitSlot, SlotCount };

    static int workingBits(const MontgomeryKernel& kernel, int modulusBits);
    const uint64_t* slot(int index) const { return storage_.words() + index * shape_.storedWords; }
    const uint64_t* plainWorking() const { return slot(SlotCount); }
    const uint64_t* plainExact() const { return slot(SlotCount) + shape_.limbs; }
    void multiply(uint64_t* r, const uint64_t* a, const uint64_t* b, MontgomeryWorkspace& w) const;
    void square(uint64_t* r, const uint64_t* a, MontgomeryWorkspace& w) const;
    void reduceOnce(uint64_t* plain, const uint64_t* modulus) const;
    void setUp(const BigNum& modulus);
    void setUpPowersOfR(uint64_t* rSquared, MontgomeryWorkspace& w) const;
    void enter(uint64_t* stored, const BigNum& x, MontgomeryWorkspace& w) const;
    void buildTable(const BigNum& base, int window, MontgomeryWorkspace& w) const;
    void raise(const BigNum& exponent, int window, MontgomeryWorkspace& w) const;
    BigNum leave(uint64_t* acc, MontgomeryWorkspace& w) const;
    BigNum plainOf(uint64_t* acc, MontgomeryWorkspace& w) const;

    const MontgomeryKernel& kernel_;
    const int limbBits_;
    const MontgomeryShape shape_;
    LimbBuffer storage_;
    MontgomeryModulus working_;
    MontgomeryModulus exact_;
};
