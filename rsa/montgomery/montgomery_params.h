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

// A private exponent, read over a public length: its magnitude as 64-bit
// words, bitCount() bits of them (the modulus's length, say), so that an
// exponentiation takes the same steps whatever the exponent's own length
// and bits. Made once per key. Failure: aError {1, 3, 0}.
class SecretExponent {
public:
    // |exponent| must be below 2^publicBits.
    SecretExponent(const BigNum& exponent, int publicBits);
    int bitCount() const { return bits_; }
    // Bits low .. low + count - 1 (count <= 16); 0 above bitCount().
    int window(int low, int count) const;
    const BigNum& value() const { return value_; }

private:
    BigNum value_;
    int bits_;
    int words_;
    std::shared_ptr<LimbBuffer> buffer_;
};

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

    // Whether powModPair can take these two: one kernel, one shape.
    static bool canPair(const MontgomeryParams& first, const MontgomeryParams& second);
    // Whether it also pays: the kernel interleaves pairs. Without that, two
    // powMod calls do fewer products (sliding windows instead of fixed ones).
    static bool pairingPays(const MontgomeryParams& first, const MontgomeryParams& second) {
        return canPair(first, second) && first.kernel_.interleavesPairs();
    }

    // x1^|e1| mod m1 and x2^|e2| mod m2 (the moduli of p1 and p2), each
    // exactly as powMod gives it (variable-time: it skips windows that are 0
    // on both sides; the prime search uses it), computed side by side so that the kernel
    // can interleave the two products of every step (multiplyPair). Fixed
    // windows over the longer exponent, the shorter one read with zero bits
    // above its top. Requires canPair(p1, p2). Failure: aError {1, 3, 0}.
    static std::pair<BigNum, BigNum> powModPair(const MontgomeryParams& p1, const BigNum& x1, const BigNum& e1,
                                                MontgomeryWorkspace& w1, const MontgomeryParams& p2,
                                                const BigNum& x2, const BigNum& e2, MontgomeryWorkspace& w2);

    // Private-value exponentiation: fixed 5-bit windows over the exponent's
    // public length, every table entry read for each window (selectEntry),
    // products whatever the window's value (0 multiplies by the unit), and
    // the conversions in and out without branches on the values. The same
    // digits as powMod. Failure: aError {1, 3, 0}.
    BigNum powModSecret(const BigNum& base, const SecretExponent& exponent, MontgomeryWorkspace& workspace) const;

    // The same on 64-bit words: in holds inCount words of the base (below
    // R^2), out receives outCount words of the result, below m. x^e for
    // e = 0 is 1 mod m (0 for m = 1, where powMod gives 1).
    void powModSecretWords(uint64_t* out, int outCount, const uint64_t* in, int inCount,
                           const SecretExponent& exponent, MontgomeryWorkspace& workspace) const;

    // Both exponentiations of a CRT decryption side by side, as powModSecretWords
    // each; requires canPair(p1, p2) and exponents of one bit count.
    static void powModSecretPair(const MontgomeryParams& p1, uint64_t* out1, int outCount1, const uint64_t* in1,
                                 int inCount1, const SecretExponent& e1, MontgomeryWorkspace& w1,
                                 const MontgomeryParams& p2, uint64_t* out2, int outCount2, const uint64_t* in2,
                                 int inCount2, const SecretExponent& e2, MontgomeryWorkspace& w2);

    // Stored residues for callers that chain products on private values, all
    // without branches on the values. A stored residue takes storedWords()
    // words (a LimbBuffer) and is below slack * m for the working modulus.
    int storedWords() const { return shape_.storedWords; }
    // Bits of the largest number that enters: any number below the square of
    // R. Longer ones must be reduced first.
    int inputBits() const { return 2 * shape_.limbs * limbBits_; }
    // 64-bit words that hold any number of inputBits() bits (enterWords'
    // largest input; with 52-bit limbs the words may hold more bits).
    int inputWords() const { return (inputBits() + 63) / 64; }
    // 64-bit words that hold m.
    int modulusWords() const { return (shape_.limbs * limbBits_ + 63) / 64; }
    // Makes the workspace ready for the calls below.
    void fit(MontgomeryWorkspace& w) const { w.fit(shape_); }
    // stored = x R mod m for the count words at in (x below the square of R).
    void enterWords(uint64_t* stored, const uint64_t* in, int count, MontgomeryWorkspace& w) const;
    // out = the stored value / R mod m, fully reduced, as count words; stored
    // is overwritten.
    void leaveWords(uint64_t* out, int count, uint64_t* stored, MontgomeryWorkspace& w) const;
    // r = a b / R mod the working modulus (Montgomery form in, Montgomery form out).
    void multiplyStored(uint64_t* r, const uint64_t* a, const uint64_t* b, MontgomeryWorkspace& w) const {
        multiply(r, a, b, w);
    }
    void squareStored(uint64_t* r, const uint64_t* a, MontgomeryWorkspace& w) const { square(r, a, w); }
    // r = x^e in Montgomery form for a stored x and a public e >= 1, by
    // square-and-multiply from e's top bit: the sequence of products follows
    // e's bits (variable-time on purpose: e is public), each product runs the
    // same whatever x is. r must not alias x.
    void powerStoredPublic(uint64_t* r, const uint64_t* x, const BigNum& e, MontgomeryWorkspace& w) const;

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
    // r1 = a1 b1 / R mod p1's working modulus and the same for p2, through
    // the kernel's pair (p1 and p2 as for powModPair).
    static void multiplyPair(const MontgomeryParams& p1, uint64_t* r1, const uint64_t* a1, const uint64_t* b1,
                             MontgomeryWorkspace& w1, const MontgomeryParams& p2, uint64_t* r2, const uint64_t* a2,
                             const uint64_t* b2, MontgomeryWorkspace& w2);
    // Both workspaces' tables of every power x^0 .. x^(entries - 1) in
    // Montgomery form, from x R in power(1) of each; x^0 is R mod m (the
    // unit times R^2 / R).
    static void buildFullTablePair(const MontgomeryParams& p1, MontgomeryWorkspace& w1, const MontgomeryParams& p2,
                                   MontgomeryWorkspace& w2, int entries);
    void reduceOnce(uint64_t* plain, const uint64_t* modulus) const;
    void setUp(const BigNum& modulus);
    void setUpPowersOfR(uint64_t* rSquared, MontgomeryWorkspace& w) const;
    void enter(uint64_t* stored, const BigNum& x, MontgomeryWorkspace& w) const;
    void buildTable(const BigNum& base, int window, MontgomeryWorkspace& w) const;
    void enterPlain(uint64_t* stored, uint64_t* plain, MontgomeryWorkspace& w) const;
    void buildFullTable(MontgomeryWorkspace& w) const;
    void raiseSecret(const SecretExponent& exponent, MontgomeryWorkspace& w) const;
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
