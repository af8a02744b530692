// Fixed-window exponentiation in Montgomery form (HAC 14.82 with 14.94's
// reduction): the exponent is cut into windows of w bits from its low end;
// the top window picks the starting power, and each lower one costs w
// squarings and, unless it is zero, one product with a precomputed power.

#include "rsa/montgomery.h"

#include <cstring>

namespace {

bool exponentBit(const BigNum& e, int i) {
    return i / 16 < e.reLen && ((static_cast<int>(e.re[i / 16]) >> (i % 16)) & 1);
}

// Bits w*index .. w*index + w - 1 of the exponent's real magnitude.
int windowValue(const BigNum& e, int index, int w) {
    int value = 0;
    for (int k = w - 1; k >= 0; --k) value = 2 * value + exponentBit(e, w * index + k);
    return value;
}

// The window width with the fewest expected products: 2^w - 2 to fill the
// table, and one per window below the top unless the window is zero (for
// random bits, a share 1 - 2^-w of them). Squarings do not depend on w.
// Ties go to the narrower window, which suits short exponents such as 65537.
int windowBits(int exponentBits, int maxWindow) {
    int best = 1;
    double bestCost = 0;
    for (int w = 1; w <= maxWindow; ++w) {
        int windowsBelowTop = (exponentBits - 1) / w;
        double cost = (1 << w) - 2 + windowsBelowTop * (1.0 - 1.0 / (1 << w));
        if (w == 1 || cost < bestCost) {
            best = w;
            bestCost = cost;
        }
    }
    return best;
}

}  // namespace

// The base goes in through a product with R^2 mod m: base * R^2 / R = base * R
// mod m. Entries are x^v in Montgomery form for v = 1 .. 2^w - 1.
void MontgomeryContext::buildTable(const BigNum& base, int window) const {
    uint64_t* plain = plainWork();
    congruentLimbs(plain, base, plainModulus(), shape_.limbs, limbBits_);
    uint64_t* first = slot(TableSlot + 1);
    kernel_.store(first, plain, shape_);
    multiply(first, first, slot(RSquaredSlot));
    for (int v = 2; v < (1 << window); ++v) multiply(slot(TableSlot + v), slot(TableSlot + v - 1), first);
}

// acc = x^e in Montgomery form, from the table of buildTable.
void MontgomeryContext::raise(uint64_t* acc, const BigNum& exponent, int window) const {
    const int windows = (exponent.bitLength() + window - 1) / window;
    std::memcpy(acc, slot(TableSlot + windowValue(exponent, windows - 1, window)),
                sizeof(uint64_t) * shape_.storedWords);
    for (int index = windows - 2; index >= 0; --index) {
        for (int k = 0; k < window; ++k) multiply(acc, acc, acc);
        int value = windowValue(exponent, index, window);
        if (value != 0) multiply(acc, acc, slot(TableSlot + value));
    }
}

// Leaving Montgomery form is a product with the plain number 1: acc / R mod m,
// at most m (acc < 2m gives (acc + q m) / R < m + 1), and m only when the
// result is 0; one subtraction makes it canonical.
BigNum MontgomeryContext::powMod(const BigNum& base, const BigNum& exponent) const {
    const int bits = exponent.bitLength();
    if (bits == 0) return BigNum(1);
    const int window = windowBits(bits, MaxWindow);
    buildTable(base, window);
    uint64_t* acc = slot(AccSlot);
    raise(acc, exponent, window);
    multiply(acc, acc, slot(UnitSlot));
    uint64_t* plain = plainWork();
    kernel_.load(plain, acc, shape_);
    reduceOnce(plain);
    return bigNumFromLimbs(plain, shape_.limbs, limbBits_);
}
