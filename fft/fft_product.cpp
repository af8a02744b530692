#include "fft/fft_product.h"

#include <algorithm>

#include "fft/carry_passes.h"
#include "fft/fft.h"
#include "fft/split_product.h"
#include "fft/twiddles.h"

namespace {

// The transform's half-length: the largest allocated length of either part of
// either operand (allocated, not significant lengths).
int halfLength(const BigNum& a, const BigNum& b) {
    return std::max({a.reLen, a.imLen, b.reLen, b.imLen});
}

bool isPowerOfTwo(int h) { return h > 0 && (h & (h - 1)) == 0; }

// Whether the transform chosen for h rounds every product exactly.
bool roundsExactly(int h) { return h <= (isPowerOfTwo(h) ? MaxExactFastHalf : MaxExactDirectHalf); }

// The pieces of a split product: the largest power of two below h, at most
// the longest exact fast length.
int splitPiece(int h) {
    int piece = 4;
    while (piece * 2 < h && piece < MaxExactFastHalf) piece *= 2;
    return piece;
}

// A copy of x zero-padded to n + 1 digits in both parts.
BigNum paddedCopy(const BigNum& x, int n) {
    BigNum copy(x);
    copy.resize(n + 1, n + 1);
    return copy;
}

// w[k] = a[k] * b[k] for k = 0 .. N-1, complex.
void pointwiseProduct(const BigNum& a, const BigNum& b, BigNum& w, int N) {
    for (int k = 0; k < N; ++k) {
        w.re[k] = a.re[k] * b.re[k] - b.im[k] * a.im[k];
        w.im[k] = a.im[k] * b.re[k] + b.im[k] * a.re[k];
    }
}

// From the unscaled real convolution in w.re[0..N) to the finished product.
BigNum finishProduct(BigNum& w, int N) {
    scaleAndClamp(w.re, N);
    carryPasses(w.re, N);
    w.normalize();
    return w;
}

}  // namespace

BigNum fftProduct(const BigNum& a, const BigNum& b) {
    int h = halfLength(a, b);
    // Numbers without digit arrays have nothing to transform: their product is 0.
    if (h == 0) return BigNum(0);
    if (!roundsExactly(h)) return splitProduct(a, b, splitPiece(h));
    if (!isPowerOfTwo(h)) return dftProduct(a, b);
    int N = 2 * h;
    BigNum W(N + 1, 0, N + 1, 0);
    BigNum A = paddedCopy(a, N);
    if (&a == &b) {
        // Squaring: both operands would go through identical arithmetic, so
        // one transform serves as both.
        fftForwardSingle(A, N);
        pointwiseProduct(A, A, W, N);
    } else {
        BigNum B = paddedCopy(b, N);
        fftForward(A, B, N);
        pointwiseProduct(A, B, W, N);
    }
    fftInverse(W, N);
    return finishProduct(W, N);
}

BigNum dftProduct(const BigNum& a, const BigNum& b) {
    int h = halfLength(a, b);
    if (h == 0) return BigNum(0);
    int N = 2 * h;
    BigNum X = dftForwardReal(a, h, N);
    BigNum Y = &a == &b ? X : dftForwardReal(b, h, N);
    BigNum R(N + 1, 0, N + 1, 0);
    // The pointwise products do not depend on the output index: form them once
    // (held in Y, which is not read again) instead of once per output.
    for (int k = 0; k < N; ++k) {
        double pre = Y.re[k] * X.re[k] - Y.im[k] * X.im[k];
        double pim = Y.re[k] * X.im[k] + Y.im[k] * X.re[k];
        Y.re[k] = pre;
        Y.im[k] = pim;
    }
    // Direct inverse, real part only: R[m] = sum_k Re(P[k] e^(-2 pi i mk/N)).
    DirectTwiddles twiddles(h);
    for (int m = 0; m < N; ++m) {
        const DirectTwiddles::Row row = twiddles.row(m, N);
        double sum = R.re[m];
        for (int k = 0; k < N; ++k) sum = sum + (row.sin[k] * Y.im[k] + row.cos[k] * Y.re[k]);
        R.re[m] = sum;
    }
    return finishProduct(R, N);
}
