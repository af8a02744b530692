#include "fft/split_product.h"

#include <algorithm>
#include <cstdint>

#include "fft/fft_product.h"

namespace {

// Digits first .. first + piece - 1 of x's real part (zeros past its top) as
// a plain number of exactly `piece` allocated digits, so that its products
// with other pieces run the fast transform at h = piece.
BigNum pieceOf(const BigNum& x, int first, int piece, int top) {
    BigNum p(piece, 0, 4, 0);
    std::copy_n(x.re + first, std::min(piece, top + 1 - first), p.re);
    p.isComplex = 0;
    return p;
}

// sum[offset ..] += digits[0 .. length), carrying upward. The caller's sum is
// long enough to hold the whole product, so no carry leaves it.
void addAt(double* sum, const double* digits, int length, long long offset) {
    int64_t carry = 0;
    double* s = sum + offset;
    for (int i = 0; i < length; ++i, ++s) {
        int64_t t = digitValue(*s) + digitValue(digits[i]) + carry;
        *s = static_cast<double>(t & 0xFFFF);
        carry = t >> 16;
    }
    for (; carry != 0; ++s) {
        int64_t t = digitValue(*s) + carry;
        *s = static_cast<double>(t & 0xFFFF);
        carry = t >> 16;
    }
}

}  // namespace

BigNum splitProduct(const BigNum& a, const BigNum& b, int piece) {
    const int aTop = a.reTop(), bTop = b.reTop();
    if (aTop < 0 || bTop < 0) return BigNum(0);
    // (aTop + 1) + (bTop + 1) digits hold the product.
    BigNum sum(aTop + bTop + 2, 0, 4, 0);
    for (int i = 0; i <= aTop; i += piece) {
        const BigNum aPiece = pieceOf(a, i, piece, aTop);
        for (int j = 0; j <= bTop; j += piece) {
            const BigNum p = &a == &b && i == j ? fftProduct(aPiece, aPiece)
                                                : fftProduct(aPiece, pieceOf(b, j, piece, bTop));
            addAt(sum.re, p.re, p.reTop() + 1, static_cast<long long>(i) + j);
        }
    }
    sum.normalize();
    return sum;
}
