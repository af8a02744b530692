// Sliding-window exponentiation in Montgomery form (HAC 14.85 with 14.36's
// reduction): the exponent is read from its top bit down; a zero bit costs a
// squaring, and a window of up to w bits that starts and ends with a one
// costs one squaring per bit and one product with a precomputed odd power.

#include "rsa/montgomery/montgomery_params.h"

#include <algorithm>
#include <cstring>

namespace {

// Digit i of the exponent's real magnitude, 0 beyond its digits.
unsigned exponentDigit(const BigNum& e, int i) { return i < e.reLen ? static_cast<unsigned>(e.re[i]) : 0; }

// Bits low .. low + count - 1 (count <= 16) of the exponent's real magnitude.
int exponentBits(const BigNum& e, int low, int count) {
    unsigned pair = exponentDigit(e, low / 16) | (exponentDigit(e, low / 16 + 1) << 16);
    return static_cast<int>((pair >> (low % 16)) & ((1u << count) - 1));
}

int onesIn(const BigNum& e) {
    int ones = 0;
    for (int i = 0; i < e.reLen; ++i) ones += __builtin_popcount(exponentDigit(e, i));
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

// The base goes in through a product with R^2 mod m: base * R^2 / R = base * R
// mod m. Entries are the odd powers x^1, x^3, .. x^(2^w - 1) in Montgomery
// form, each the one before times x^2 (held in the accumulator meanwhile).
void MontgomeryParams::buildTable(const BigNum& base, int window, MontgomeryWorkspace& w) const {
    uint64_t* plain = w.plain();
    congruentLimbs(plain, base, plainModulus(), shape_.limbs, limbBits_);
    uint64_t* x = w.oddPower(1);
    kernel_.store(x, plain, shape_);
    multiply(x, x, slot(RSquaredSlot), w);
    if (window == 1) return;
    uint64_t* square = w.acc();
    multiply(square, x, x, w);
    for (int v = 3; v < (1 << window); v += 2) multiply(w.oddPower(v), w.oddPower(v - 2), square, w);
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
            multiply(acc, acc, acc, w);
            --bit;
            continue;
        }
        Window next = windowFrom(exponent, bit, window);
        for (int k = next.low; k <= bit; ++k) multiply(acc, acc, acc, w);
        multiply(acc, acc, w.oddPower(next.value), w);
        bit = next.low - 1;
    }
}

// Leaving Montgomery form is a product with the plain number 1: acc / R mod m,
// at most m (acc < 2m gives (acc + q m) / R < m + 1), and m only when the
// result is 0; one subtraction makes it canonical.
BigNum MontgomeryParams::powMod(const BigNum& base, const BigNum& exponent,
                                MontgomeryWorkspace& w) const {
    const int bits = exponent.bitLength();
    if (bits == 0) return BigNum(1);
    w.fit(shape_);
    const int window = windowBits(bits, onesIn(exponent), MontgomeryWorkspace::MaxWindow);
    buildTable(base, window, w);
    raise(exponent, window, w);
    uint64_t* acc = w.acc();
    multiply(acc, acc, slot(UnitSlot), w);
    uint64_t* plain = w.plain();
    kernel_.load(plain, acc, shape_);
    reduceOnce(plain);
    return bigNumFromLimbs(plain, shape_.limbs, limbBits_);
}

BigNum MontgomeryParams::powMod(const BigNum& base, const BigNum& exponent) const {
    MontgomeryWorkspace w;
    return powMod(base, exponent, w);
}
