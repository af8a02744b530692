// Exponentiation with a private exponent (HAC 14.82, fixed windows): the
// exponent is read over its public length in windows of 5 bits from the top;
// each window costs five squarings and one product with the table entry of
// its value, also when that value is 0 (the entry is then the unit), and the
// entry is read by touching every entry of the table with masks (the
// kernel's select). Entering
// and leaving Montgomery form take the same products and masked
// subtractions for every value. With kernels that do not branch on the
// values either, the time and the memory accesses depend on the sizes only.

#include <algorithm>
#include <cstring>

#include "rsa/division.h"
#include "rsa/montgomery/montgomery_params.h"

namespace {

// Window width: a table of 2^5 entries fills the workspace's table slots.
constexpr int SecretWindow = 5;
constexpr int TableEntries = 1 << SecretWindow;

}  // namespace

SecretExponent::SecretExponent(const BigNum& exponent, int publicBits)
    : value_(magnitudeOf(exponent)),
      bits_(std::max(publicBits, 1)),
      words_((bits_ + 63) / 64),
      buffer_(std::make_shared<LimbBuffer>(words_)) {
    limbsOf(buffer_->words(), exponent, words_, 64);
}

int SecretExponent::window(int low, int count) const {
    const uint64_t* words = buffer_->words();
    const int word = low / 64, offset = low % 64;
    uint64_t value = word < words_ ? words[word] >> offset : 0;
    if (offset + count > 64 && word + 1 < words_) value |= words[word + 1] << (64 - offset);
    return static_cast<int>(value & ((uint64_t{1} << count) - 1));
}

// x = low + high R for the two halves of the 2n plain limbs: low R^2 / R +
// high R^3 / R is x R, each product below slack m and so the sum below
// 2 slack m; masked subtractions bring it below m (with R >= 4m when the
// slack is 2, the sum cannot carry out of the top limb).
void MontgomeryParams::enterPlain(uint64_t* stored, uint64_t* plain, MontgomeryWorkspace& w) const {
    const int n = shape_.limbs;
    uint64_t* high = w.spare();
    kernel_.store(stored, plain, shape_);
    multiply(stored, stored, slot(RSquaredSlot), w);
    kernel_.store(high, plain + n, shape_);
    multiply(high, high, slot(RCubedSlot), w);
    kernel_.load(plain, stored, shape_);
    kernel_.load(plain + n, high, shape_);
    bool carry = addLimbs(plain, plain + n, n, limbBits_);
    for (int k = 0; k < 2 * kernel_.slack() - 1; ++k) {
        subtractIfAtLeastSecret(plain, carry, plainWorking(), n, limbBits_);
        carry = false;
    }
    kernel_.store(stored, plain, shape_);
}

void MontgomeryParams::enterWords(uint64_t* stored, const uint64_t* in, int count, MontgomeryWorkspace& w) const {
    uint64_t* plain = w.plain();
    repackLimbs(plain, limbBits_, 2 * shape_.limbs, in, 64, count);
    enterPlain(stored, plain, w);
}

// The product with the plain 1 modulo m itself gives at most m (see leave);
// one masked subtraction makes it canonical. stored is overwritten.
void MontgomeryParams::leaveWords(uint64_t* out, int count, uint64_t* stored, MontgomeryWorkspace& w) const {
    kernel_.multiply(stored, stored, slot(UnitSlot), exact_, w.scratch());
    uint64_t* plain = w.plain();
    kernel_.load(plain, stored, shape_);
    subtractIfAtLeastSecret(plain, false, plainExact(), shape_.limbs, limbBits_);
    repackLimbs(out, 64, count, plain, limbBits_, shape_.limbs);
}

// The table holds x^0 .. x^31 in Montgomery form, x^0 being R mod m (the
// unit times R^2 / R); power(1) already holds x R.
void MontgomeryParams::buildFullTable(MontgomeryWorkspace& w) const {
    multiply(w.power(0), slot(UnitSlot), slot(RSquaredSlot), w);
    for (int v = 2; v < TableEntries; ++v) multiply(w.power(v), w.power(v - 1), w.power(1), w);
}

// acc = x^e in Montgomery form over e's public bit count: acc starts as the
// entry of the top window (the bits above the highest multiple of 5 below
// bitCount) and takes five squarings and one product per window after it.
void MontgomeryParams::raiseSecret(const SecretExponent& exponent, MontgomeryWorkspace& w) const {
    const int bits = exponent.bitCount();
    uint64_t* acc = w.acc();
    uint64_t* entry = w.spare();
    int low = (bits - 1) / SecretWindow * SecretWindow;
    kernel_.select(acc, w.power(0), TableEntries, exponent.window(low, bits - low), shape_);
    for (low -= SecretWindow; low >= 0; low -= SecretWindow) {
        for (int k = 0; k < SecretWindow; ++k) square(acc, acc, w);
        kernel_.select(entry, w.power(0), TableEntries, exponent.window(low, SecretWindow), shape_);
        multiply(acc, acc, entry, w);
    }
}

void MontgomeryParams::powModSecretWords(uint64_t* out, int outCount, const uint64_t* in, int inCount,
                                         const SecretExponent& exponent, MontgomeryWorkspace& w) const {
    w.fit(shape_);
    enterWords(w.power(1), in, inCount, w);
    buildFullTable(w);
    raiseSecret(exponent, w);
    leaveWords(out, outCount, w.acc(), w);
}

// A base longer than the square of R (never a block of a key of this
// modulus) is reduced first; that depends on its length only, which is public.
BigNum MontgomeryParams::powModSecret(const BigNum& base, const SecretExponent& exponent,
                                      MontgomeryWorkspace& w) const {
    if (base.bitLength() > inputBits())
        return powModSecret(base % bigNumFromLimbs(plainExact(), shape_.limbs, limbBits_), exponent, w);
    LimbBuffer words(inputWords() + modulusWords());
    uint64_t* in = words.words();
    uint64_t* out = in + inputWords();
    limbsOf(in, base, inputWords(), 64);
    powModSecretWords(out, modulusWords(), in, inputWords(), exponent, w);
    return bigNumFromLimbs(out, modulusWords(), 64);
}

// As powModSecretWords on both sides, each step's two products through the
// kernel's interleaved pair; the shorter exponent is read with zero bits
// above its own bit count, which its public length makes no secret.
void MontgomeryParams::powModSecretPair(const MontgomeryParams& p1, uint64_t* out1, int outCount1,
                                        const uint64_t* in1, int inCount1, const SecretExponent& e1,
                                        MontgomeryWorkspace& w1, const MontgomeryParams& p2, uint64_t* out2,
                                        int outCount2, const uint64_t* in2, int inCount2,
                                        const SecretExponent& e2, MontgomeryWorkspace& w2) {
    w1.fit(p1.shape_);
    w2.fit(p2.shape_);
    const MontgomeryKernel& kernel = p1.kernel_;
    p1.enterWords(w1.power(1), in1, inCount1, w1);
    p2.enterWords(w2.power(1), in2, inCount2, w2);
    buildFullTablePair(p1, w1, p2, w2, TableEntries);

    const int bits = std::max(e1.bitCount(), e2.bitCount());
    uint64_t *acc1 = w1.acc(), *acc2 = w2.acc();
    uint64_t *entry1 = w1.spare(), *entry2 = w2.spare();
    int low = (bits - 1) / SecretWindow * SecretWindow;
    kernel.select(acc1, w1.power(0), TableEntries, e1.window(low, bits - low), p1.shape_);
    kernel.select(acc2, w2.power(0), TableEntries, e2.window(low, bits - low), p2.shape_);
    for (low -= SecretWindow; low >= 0; low -= SecretWindow) {
        for (int k = 0; k < SecretWindow; ++k)
            kernel.squarePair(acc1, acc1, p1.working_, w1.scratch(), acc2, acc2, p2.working_, w2.scratch());
        kernel.select(entry1, w1.power(0), TableEntries, e1.window(low, SecretWindow), p1.shape_);
        kernel.select(entry2, w2.power(0), TableEntries, e2.window(low, SecretWindow), p2.shape_);
        multiplyPair(p1, acc1, acc1, entry1, w1, p2, acc2, acc2, entry2, w2);
    }
    p1.leaveWords(out1, outCount1, acc1, w1);
    p2.leaveWords(out2, outCount2, acc2, w2);
}

void MontgomeryParams::powerStoredPublic(uint64_t* r, const uint64_t* x, const BigNum& e,
                                         MontgomeryWorkspace& w) const {
    std::memcpy(r, x, sizeof(uint64_t) * shape_.storedWords);
    for (int bit = e.bitLength() - 2; bit >= 0; --bit) {
        square(r, r, w);
        if (bitAt(e, bit)) multiply(r, r, x, w);
    }
}
