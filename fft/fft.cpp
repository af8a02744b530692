#include "fft/fft.h"

#include <utility>

#include "fft/twiddles.h"

namespace {

// One stage of the transform on one vector: every block of m = 2 * half
// points gets its butterflies, the difference turned by e^(+/- i angle).
// The twiddle of (half, j) is the same double for every block and vector, so
// the order in which blocks and vectors are visited does not change a result.
void butterflyStage(double* re, double* im, int N, int half, const double* cosStage,
                    const double* sinStage, double sinSign) {
    int m = 2 * half;
    for (int base = 0; base < N; base += m) {
        for (int j = 0; j < half; ++j) {
            double c = cosStage[j];
            double s = sinStage[j] * sinSign;
            int p = base + j;
            int q = p + half;
            double dr = re[p] - re[q];
            double di = im[p] - im[q];
            re[p] = re[p] + re[q];
            im[p] = im[p] + im[q];
            re[q] = dr * c - di * s;
            im[q] = dr * s + di * c;
        }
    }
}

// All stages, m = N down to 2, then the permutation into natural order.
// sinSign is +1.0 for the forward and -1.0 for the inverse transform.
void transform(BigNum& v, int N, double sinSign) {
    FastTwiddles twiddles = TwiddleCache::shared().fast(N);
    for (int half = N / 2; half >= 1; half /= 2) {
        butterflyStage(v.re, v.im, N, half, twiddles.cos + half - 1, twiddles.sin + half - 1,
                       sinSign);
    }
    bitReversalPermutation(v.re, v.im, N);
}

}  // namespace

void fftForward(BigNum& a, BigNum& b, int N) {
    transform(a, N, 1.0);
    transform(b, N, 1.0);
}

void fftForwardSingle(BigNum& a, int N) { transform(a, N, 1.0); }

void fftInverse(BigNum& w, int N) { transform(w, N, -1.0); }

// The classic counter with 1-based indices: t runs through the bit reversals
// of 1 .. N-1, and each pair is swapped once, when i < t.
void bitReversalPermutation(double* re, double* im, int N) {
    int t = 1;
    for (int i = 1; i < N; ++i) {
        if (i < t) {
            std::swap(re[i - 1], re[t - 1]);
            std::swap(im[i - 1], im[t - 1]);
        }
        int k = N / 2;
        while (k < t) {
            t -= k;
            k /= 2;
        }
        t += k;
    }
}

BigNum dftForwardReal(const BigNum& x, int h, int N) {
    BigNum out(N + 1, 0, N + 1, 0);
    int inputs = h < x.reLen ? h : x.reLen;
    DirectTwiddles twiddles(h);
    for (int k = 0; k < N; ++k) {
        const DirectTwiddles::Row row = twiddles.row(k, inputs);
        double sumRe = out.re[k];
        double sumIm = out.im[k];
        for (int j = 0; j < inputs; ++j) {
            sumRe += x.re[j] * row.cos[j];
            sumIm += x.re[j] * row.sin[j];
        }
        out.re[k] = sumRe;
        out.im[k] = sumIm;
    }
    return out;
}
