#include "bignum/digit_loops.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "bignum/bignum.h"

int topIndex(const double* d, int len) {
    int i = len - 1;
    // Four digits per step while four remain, then one at a time.
    while (i >= 3 && d[i] == 0 && d[i - 1] == 0 && d[i - 2] == 0 && d[i - 3] == 0) i -= 4;
    while (i >= 0 && d[i] == 0) --i;
    return i;
}

int compareMagnitudes(const double* x, int xLen, const double* y, int yLen) {
    // Digits of the longer array above the shorter length decide first.
    for (int i = xLen - 1; i >= yLen; --i)
        if (x[i] != 0) return 1;
    for (int i = yLen - 1; i >= xLen; --i)
        if (y[i] != 0) return -1;
    for (int i = std::min(xLen, yLen) - 1; i >= 0; --i) {
        if (x[i] > y[i]) return 1;
        if (x[i] < y[i]) return -1;
    }
    return 0;
}

void addMagnitudes(const double* x, int xLen, const double* y, int yLen, double* w) {
    if (xLen < yLen) {
        std::swap(x, y);
        std::swap(xLen, yLen);
    }
    // Every column value is below 2^17, so it is exact in a double.
    int64_t carry = 0;
    for (int i = 0; i < yLen; ++i) {
        int64_t t = digitValue(x[i] + y[i] + static_cast<double>(carry));
        w[i] = static_cast<double>(t % DigitBase);
        carry = t / DigitBase;
    }
    for (int i = yLen; i < xLen; ++i) {
        int64_t t = digitValue(x[i] + static_cast<double>(carry));
        w[i] = static_cast<double>(t % DigitBase);
        carry = t / DigitBase;
    }
    w[xLen] = static_cast<double>(carry);
}

void subtractMagnitudes(const double* x, int xLen, const double* y, int yLen, double* w) {
    // Works on the doubles directly: a borrow adds 65536 to the column.
    int h = topIndex(y, yLen);
    double borrow = 0;
    for (int i = 0; i <= h; ++i) {
        double s = y[i] + borrow;
        if (s > x[i]) {
            w[i] = x[i] + DigitBase - s;
            borrow = 1;
        } else {
            w[i] = x[i] - s;
            borrow = 0;
        }
    }
    for (int i = h + 1; i < xLen; ++i) {
        if (borrow > x[i]) {
            w[i] = x[i] + DigitBase - borrow;
            borrow = 1;
        } else {
            w[i] = x[i] - borrow;
            borrow = 0;
        }
    }
}

namespace {
// Rows summed into the columns between two carry passes: a column then holds
// at most 65535 + 2^20 * (2^32 - 1) < 2^53, so every sum is exact.
constexpr int RowsPerCarryPass = 1 << 20;

// z[0..len) back to digits 0..65535. The caller guarantees that the value fits
// len digits, so no carry is left over.
void propagateCarries(double* z, int len) {
    int64_t carry = 0;
    for (int k = 0; k < len; ++k) {
        int64_t t = static_cast<int64_t>(z[k]) + carry;
        z[k] = static_cast<double>(t & 0xFFFF);
        carry = t >> 16;
    }
}
}  // namespace

void multiplyMagnitudes(const double* x, int xLen, const double* y, int yLen, double* z) {
    // Columns are summed exactly in doubles and carried once per block of rows,
    // which gives the same digits as carrying row by row without its serial
    // dependency. Zero digits of y and zero digits above the tops add nothing.
    int xUsed = topIndex(x, xLen) + 1;
    int yUsed = topIndex(y, yLen) + 1;
    for (int first = 0; first < yUsed && xUsed > 0; first += RowsPerCarryPass) {
        int last = std::min(yUsed, first + RowsPerCarryPass);
        for (int i = first; i < last; ++i) {
            double yi = y[i];
            if (yi == 0) continue;
            double* __restrict row = z + i;
            for (int j = 0; j < xUsed; ++j) row[j] += x[j] * yi;
        }
        // The partial product x * y[0..last) fits xUsed + last digits.
        propagateCarries(z, xUsed + last);
    }
}

void shiftDigitsUp(double* d, int len, int q, int r) {
    // From the top down, so every source digit is read before it is overwritten.
    if (r != 0) {
        for (int i = len - 1; i >= q + 1; --i)
            d[i] = static_cast<double>(((digitValue(d[i - q]) << r) | (digitValue(d[i - q - 1]) >> (16 - r))) &
                                       0xFFFF);
        d[q] = static_cast<double>((digitValue(d[0]) << r) & 0xFFFF);
    } else {
        for (int i = len - 1; i >= q; --i) d[i] = d[i - q];
    }
    std::fill_n(d, q, 0.0);
}

void shiftDigitsDown(double* d, int len, int q, int r) {
    // From the bottom up; c is the highest index that receives shifted bits.
    int c = len - q - 1;
    if (r != 0) {
        for (int i = 0; i < c; ++i)
            d[i] = static_cast<double>(((digitValue(d[q + i + 1]) << (16 - r)) | (digitValue(d[q + i]) >> r)) &
                                       0xFFFF);
        d[c] = static_cast<double>(digitValue(d[len - 1]) >> r);
    } else {
        for (int i = 0; i <= c; ++i) d[i] = d[q + i];
    }
    std::fill(d + c + 1, d + len, 0.0);
}
