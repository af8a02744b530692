// Sliding-window exponentiation in Montgomery form (HAC 14.85 with 14.36's
// reduction): the exponent is read from its top bit down; a zero bit costs a
// squaring, and a window of up to w bits that starts and ends with a one
// costs one squaring per bit and one product with a precomputed odd power.
// Two exponentiations side by side (powModPair) take fixed windows instead
// (HAC 14.82), so that both do the same products in the same order.

#include "rsa/montgomery/montgomery_params.h"

#include <algorithm>
#include <cstring>

namespace {

// Bits low .. low + count - 1 (count <= 16) of the exponent's real magnitude.
int exponentBits(const BigNum& e, int low, int count) {
    auto pair = static_cast<unsigned>(digitAt(e, low / 16) | (digitAt(e, low / 16 + 1) << 16));
    return static_cast<int>((pair >> (low % 16)) & ((1u << count) - 1));
}

int onesIn(const BigNum& e) {
    int ones = 0;
    for (int i = 0; i < e.reLen; ++i) ones += __builtin_popcount(static_cast<unsigned>(digitAt(e, i)));
    return ones;
}

// The window width with the fewest expected products: filling the table of
// 2^(w-1) odd powers costs a squaring and 2^(w-1) - 1 products (none for
// w = 1), and each window one product. Random bits give about one window per
// w + 1 bits; a sparse exponent has at most one window per one bit, which
// lets 65537 keep w = 1 (16 squarings and a single product).
int windowBits(int exponentBits, int ones, int maxWindow) {
    int best = 1;
    double bestCost = 0;
    for (int w = 1; w <= maxWindow; ++w) {
        double table = w == 1 ? 0 : 1 << (w - 1);
        double cost = table + std::min<double>(ones, static_cast<double>(exponentBits) / (w + 1));
        if (w == 1 || cost < bestCost) {
            best = w;
            bestCost = cost;
        }
    }
    return best;
}

// The window whose top bit is bit `top` (a one): at most w bits, cut back from
// below to end in a one. Its value is odd.
struct Window {
    int low;
    int value;
};

Window windowFrom(const BigNum& e, int top, int w) {
    int low = std::max(top - w + 1, 0);
    int value = exponentBits(e, low, top - low + 1);
    int zeros = __builtin_ctz(static_cast<unsigned>(value));
    return {low + zeros, value >> zeros};
}

}  // namespace

// stored = |x| R mod m, below slack * m, for the working modulus m. A number
// of n limbs goes in through a product with R^2 mod m: x * R^2 / R. One of up
// to 2n limbs, x = high * 2^(limbBits n) + low (a block of a CRT key, below
// the square of its primes' R), as low * R^2 / R + high * R^3 / R, added
// modulo m. Longer numbers are reduced one bit at a time first (congruentLimbs).
void MontgomeryParams::enter(uint64_t* stored, const BigNum& x, MontgomeryWorkspace& w) const {
    const int n = shape_.limbs;
    const int length = x.bitLength();
    uint64_t* plain = w.plain();
    if (length > 2 * n * limbBits_) {
        congruentLimbs(plain, x, plainWorking(), n, limbBits_);
    } else {
        limbsOf(plain, x, 2 * n, limbBits_);
    }
    kernel_.store(stored, plain, shape_);
    multiply(stored, stored, slot(RSquaredSlot), w);
    if (length <= n * limbBits_ || length > 2 * n * limbBits_) return;
    uint64_t* high = w.spare();
    kernel_.store(high, plain + n, shape_);
    multiply(high, high, slot(RCubedSlot), w);
    // Each below slack * m: their sum in plain limbs, brought below m.
    kernel_.load(plain, stored, shape_);
    kernel_.load(plain + n, high, shape_);
    bool carry = addLimbs(plain, plain + n, n, limbBits_);
    while (carry || atLeast(plain, plainWorking(), n)) {
        subtractLimbs(plain, plainWorking(), n, limbBits_);
        carry = false;
    }
    kernel_.store(stored, plain, shape_);
}

// Entries are the odd powers x^1, x^3, .. x^(2^w - 1) in Montgomery form,
// each the one before times x^2 (held in the accumulator meanwhile).
void MontgomeryParams::buildTable(const BigNum& base, int window, MontgomeryWorkspace& w) const {
    uint64_t* x = w.oddPower(1);
    enter(x, base, w);
    if (window == 1) return;
    uint64_t* xSquared = w.acc();
    square(xSquared, x, w);
    for (int v = 3; v < (1 << window); v += 2) multiply(w.oddPower(v), w.oddPower(v - 2), xSquared, w);
}

// acc = x^e in Montgomery form, from the table of buildTable. The first
// window starts at the top bit, so acc starts as a table entry.
void MontgomeryParams::raise(const BigNum& exponent, int window, MontgomeryWorkspace& w) const {
    uint64_t* acc = w.acc();
    int bit = exponent.bitLength() - 1;
    Window first = windowFrom(exponent, bit, window);
    std::memcpy(acc, w.oddPower(first.value), sizeof(uint64_t) * shape_.storedWords);
    bit = first.low - 1;
    while (bit >= 0) {
        if (exponentBits(exponent, bit, 1) == 0) {
            square(acc, acc, w);
            --bit;
            continue;
        }
        Window next = windowFrom(exponent, bit, window);
        for (int k = next.low; k <= bit; ++k) square(acc, acc, w);
        multiply(acc, acc, w.oddPower(next.value), w);
        bit = next.low - 1;
    }
}

BigNum MontgomeryParams::powMod(const BigNum& base, const BigNum& exponent,
                                MontgomeryWorkspace& w) const {
    const int bits = exponent.bitLength();
    if (bits == 0) return BigNum(1);
    w.fit(shape_);
    const int window = windowBits(bits, onesIn(exponent), MontgomeryWorkspace::MaxWindow);
    buildTable(base, window, w);
    raise(exponent, window, w);
    return leave(w.acc(), w);
}

// Leaving Montgomery form is a product with the plain number 1, reduced
// modulo m itself: acc / R mod m, at most m (acc < R gives (acc + q m) / R
// < m + 1), and m only when the result is 0.
BigNum MontgomeryParams::leave(uint64_t* acc, MontgomeryWorkspace& w) const {
    kernel_.multiply(acc, acc, slot(UnitSlot), exact_, w.scratch());
    return plainOf(acc, w);
}

// acc after its product with the plain 1 modulo m: its plain value, brought
// below m by one subtraction.
BigNum MontgomeryParams::plainOf(uint64_t* acc, MontgomeryWorkspace& w) const {
    uint64_t* plain = w.plain();
    kernel_.load(plain, acc, shape_);
    reduceOnce(plain, plainExact());
    return bigNumFromLimbs(plain, shape_.limbs, limbBits_);
}

BigNum MontgomeryParams::powMod(const BigNum& base, const BigNum& exponent) const {
    MontgomeryWorkspace w;
    return powMod(base, exponent, w);
}

bool MontgomeryParams::canPair(const MontgomeryParams& first, const MontgomeryParams& second) {
    return &first.kernel_ == &second.kernel_ && first.shape_.limbs == second.shape_.limbs &&
           first.shape_.storedWords == second.shape_.storedWords;
}

// The two tables hold every power x^0 .. x^(2^w - 1) in Montgomery form (x^0
// is R mod m, the unit times R^2), so that both sides multiply at every
// window, also where one side's window is 0, and stay in step. Only a window
// that is 0 on both sides skips its product.
std::pair<BigNum, BigNum> MontgomeryParams::powModPair(const MontgomeryParams& p1, const BigNum& x1,
                                                       const BigNum& e1, MontgomeryWorkspace& w1,
                                                       const MontgomeryParams& p2, const BigNum& x2,
                                                       const BigNum& e2, MontgomeryWorkspace& w2) {
    constexpr int Window = MontgomeryWorkspace::MaxWindow - 1;  // 2^w entries fill the table
    if (e1.bitLength() == 0 || e2.bitLength() == 0) return {p1.powMod(x1, e1, w1), p2.powMod(x2, e2, w2)};
    w1.fit(p1.shape_);
    w2.fit(p2.shape_);
    const MontgomeryKernel& kernel = p1.kernel_;
    p1.enter(w1.power(1), x1, w1);
    p2.enter(w2.power(1), x2, w2);
    buildFullTablePair(p1, w1, p2, w2, 1 << Window);

    // acc = x^(the exponent's bits from `low` up), both sides.
    const int bits = std::max(e1.bitLength(), e2.bitLength());
    int low = (bits - 1) / Window * Window;
    uint64_t* acc1 = w1.acc();
    uint64_t* acc2 = w2.acc();
    const std::size_t storedBytes = sizeof(uint64_t) * p1.shape_.storedWords;
    std::memcpy(acc1, w1.power(exponentBits(e1, low, bits - low)), storedBytes);
    std::memcpy(acc2, w2.power(exponentBits(e2, low, bits - low)), storedBytes);
    for (low -= Window; low >= 0; low -= Window) {
        for (int k = 0; k < Window; ++k)
            kernel.squarePair(acc1, acc1, p1.working_, w1.scratch(), acc2, acc2, p2.working_, w2.scratch());
        const int d1 = exponentBits(e1, low, Window), d2 = exponentBits(e2, low, Window);
        if (d1 != 0 || d2 != 0) multiplyPair(p1, acc1, acc1, w1.power(d1), w1, p2, acc2, acc2, w2.power(d2), w2);
    }
    kernel.multiplyPair(acc1, acc1, p1.slot(UnitSlot), p1.exact_, w1.scratch(), acc2, acc2, p2.slot(UnitSlot),
                        p2.exact_, w2.scratch());
    return {p1.plainOf(acc1, w1), p2.plainOf(acc2, w2)};
}
