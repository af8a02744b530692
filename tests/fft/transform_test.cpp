// The complex transforms: hand-checked small cases, the sign convention against
// the defining sum, and the tabulated twiddles against cos/sin at each point.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "fft/fft.h"
#include "fft/twiddles.h"

namespace {

// A zero work vector of n points.
BigNum workVector(int n) { return BigNum(n + 1, 0, n + 1, 0); }

// Fills the first n real and imaginary entries with uniform values in (-70000, 70000), so inputs
// take both signs and exceed a digit's 65535; entry n, the trailing zero of a work vector, is left
// alone.
void fillRandom(BigNum& v, int n, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> value(-70000.0, 70000.0);
    for (int i = 0; i < n; ++i) {
        v.re[i] = value(rng);
        v.im[i] = value(rng);
    }
}

// Compares the raw bit patterns, which is stricter than ==: 0.0 and -0.0 count as different. The
// bit-for-bit tests below rely on this.
bool sameDoubles(const double* x, const double* y, int n) {
    return std::memcmp(x, y, sizeof(double) * n) == 0;
}

// The transform exactly as defined: one cosine and one sine per (stage, j),
// computed where they are used, then the permutation.
void literalTransform(BigNum& v, int N, bool inverse) {
    // Stages run from the full length N down to 2. Each stage combines points half a block apart,
    // and the outputs come out in bit-reversed order, so the permutation runs once at the end.
    for (int m = N; m >= 2; m /= 2) {
        int half = m / 2;
        // step is pi / half, so j * step = 2*pi*j/m. For example, with m = 8, half = 4 and j = 1
        // the angle is pi/4.
        double step = Pi / half;
        for (int j = 0; j < half; ++j) {
            double angle = j * step;
            double c = std::cos(angle);
            // The inverse flips the sign of the sine, which conjugates the twiddle.
            double s = inverse ? std::sin(angle) * -1.0 : std::sin(angle);
            for (int base = 0; base < N; base += m) {
                int p = base + j, q = p + half;
                // Both differences are taken before p is overwritten. q then receives the
                // difference rotated by (c + i*s).
                double dr = v.re[p] - v.re[q], di = v.im[p] - v.im[q];
                v.re[p] = v.re[p] + v.re[q];
                v.im[p] = v.im[p] + v.im[q];
                v.re[q] = dr * c - di * s;
                v.im[q] = dr * s + di * c;
            }
        }
    }
    bitReversalPermutation(v.re, v.im, N);
}

// With two points the only twiddle has angle 0, so the outputs are the sum and the difference:
// 3+5=8, 3-5=-2, 1+2=3 and 1-2=-1; for b, 7+7=14 and 7-7=0.
TEST(FastTransform, TwoPointsIsSumAndDifference) {
    BigNum a = workVector(2), b = workVector(2);
    a.re[0] = 3, a.re[1] = 5, a.im[0] = 1, a.im[1] = 2;
    b.re[0] = 7, b.re[1] = 7;
    fftForward(a, b, 2);
    EXPECT_EQ(a.re[0], 8);
    EXPECT_EQ(a.re[1], -2);
    EXPECT_EQ(a.im[0], 3);
    EXPECT_EQ(a.im[1], -1);
    EXPECT_EQ(b.re[0], 14);
    EXPECT_EQ(b.re[1], 0);
    EXPECT_EQ(a.re[2], 0) << "entries from N up are not touched";
}

// The impulse at 0 transforms to all ones. The impulse at 1 gives cos + i*sin of 2*pi*k/8, which
// fixes the forward transform's positive exponent.
TEST(FastTransform, EightPointImpulses) {
    BigNum delta = workVector(8), shifted = workVector(8);
    delta.re[0] = 1;
    shifted.re[1] = 1;
    fftForward(delta, shifted, 8);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(delta.re[k], 1);
        EXPECT_EQ(delta.im[k], 0);
        EXPECT_NEAR(shifted.re[k], std::cos(2 * Pi * k / 8), 1e-15);
        EXPECT_NEAR(shifted.im[k], std::sin(2 * Pi * k / 8), 1e-15);
    }
}

TEST(FastTransform, BitReversalOnEightPoints) {
    double re[8], im[8];
    for (int i = 0; i < 8; ++i) re[i] = i, im[i] = 10 + i;
    bitReversalPermutation(re, im, 8);
    // This is the three-bit reversal: 1 (001) goes to 4 (100) and 3 (011) goes to 6 (110). The
    // imaginary entries move with their real partners.
    const double expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(re[i], expected[i]);
        EXPECT_EQ(im[i], 10 + expected[i]);
    }
}

TEST(FastTransform, MatchesTheDefiningSums) {
    std::mt19937_64 rng(7);
    for (int N : {4, 16, 64}) {
        SCOPED_TRACE(N);
        BigNum forward = workVector(N), inverse = workVector(N);
        fillRandom(forward, N, rng);
        // Both transforms work in place, so each one gets its own copy of the same input, and
        // input keeps the original values for the sums.
        inverse = forward;
        BigNum input = forward;
        // Forward matches the +angle sum and inverse the -angle sum, neither scaled. The 1e-6
        // tolerance is absolute, against sums of up to N terms near 70000.
        fftForwardSingle(forward, N);
        fftInverse(inverse, N);
        for (int k = 0; k < N; ++k) {
            std::complex<double> plus = 0, minus = 0;
            for (int j = 0; j < N; ++j) {
                std::complex<double> x(input.re[j], input.im[j]);
                double angle = 2 * Pi * j * k / N;
                plus += x * std::polar(1.0, angle);
                minus += x * std::polar(1.0, -angle);
            }
            EXPECT_NEAR(forward.re[k], plus.real(), 1e-6);
            EXPECT_NEAR(forward.im[k], plus.imag(), 1e-6);
            EXPECT_NEAR(inverse.re[k], minus.real(), 1e-6);
            EXPECT_NEAR(inverse.im[k], minus.imag(), 1e-6);
        }
    }
}

// Neither direction scales, so a round trip multiplies every entry by N, here 8.
TEST(FastTransform, ForwardThenInverseGivesNTimesTheInput) {
    std::mt19937_64 rng(8);
    BigNum v = workVector(8);
    fillRandom(v, 8, rng);
    BigNum input = v;
    fftForwardSingle(v, 8);
    fftInverse(v, 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(v.re[k], 8 * input.re[k], 1e-9);
        EXPECT_NEAR(v.im[k], 8 * input.im[k], 1e-9);
    }
}

// The tables must give the very doubles of cos/sin computed at each point, so
// every product is bit for bit what the untabulated transform gives.
TEST(FastTransform, TabulatedTwiddlesAreBitForBitTheLiteralOnes) {
    // N doubles from 2 to 512, nine sizes. All literal copies are taken before any transform runs.
    std::mt19937_64 rng(9);
    for (int N = 2; N <= 512; N *= 2) {
        SCOPED_TRACE(N);
        BigNum a = workVector(N), b = workVector(N);
        fillRandom(a, N, rng);
        fillRandom(b, N, rng);
        BigNum literalA = a, literalB = b, single = a, inverse = a, literalInverse = a;
        fftForward(a, b, N);
        fftForwardSingle(single, N);
        fftInverse(inverse, N);
        literalTransform(literalA, N, false);
        literalTransform(literalB, N, false);
        literalTransform(literalInverse, N, true);
        EXPECT_TRUE(sameDoubles(a.re, literalA.re, N) && sameDoubles(a.im, literalA.im, N));
        EXPECT_TRUE(sameDoubles(b.re, literalB.re, N) && sameDoubles(b.im, literalB.im, N));
        // The single-vector forward must give exactly the doubles of the paired forward.
        EXPECT_TRUE(sameDoubles(single.re, a.re, N) && sameDoubles(single.im, a.im, N));
        EXPECT_TRUE(sameDoubles(inverse.re, literalInverse.re, N) &&
                    sameDoubles(inverse.im, literalInverse.im, N));
    }
}

// Six digits are padded to N = 2h = 16 points. Only real digits enter the expected sum, so the
// imaginary 1000 must leave no trace.
TEST(DirectTransform, RealDigitsOnlyZeroPaddedToTwiceTheLength) {
    BigNum x(std::vector<uint16_t>{3, 1, 4, 1, 5, 9}.data(), 6);
    x.im[0] = 1000;  // imaginary digits take no part
    const int h = 8, N = 16;
    BigNum X = dftForwardReal(x, h, N);
    EXPECT_GE(X.reLen, N + 1);
    for (int k = 0; k < N; ++k) {
        std::complex<double> sum = 0;
        for (int j = 0; j < x.reLen; ++j) sum += x.re[j] * std::polar(1.0, 2 * Pi * j * k / N);
        EXPECT_NEAR(X.re[k], sum.real(), 1e-9);
        EXPECT_NEAR(X.im[k], sum.imag(), 1e-9);
    }
    // The output holds at least N+1 entries, and the one at N stays zero.
    EXPECT_EQ(X.re[N], 0);
}

// Direct twiddle rows, cached table (N <= 512) or computed scratch rows, hold
// cos/sin of inner * ((outer * pi) / h) exactly.
TEST(DirectTransform, TwiddleRowsAreBitForBitTheLiteralOnes) {
    // With 2h = 520, h = 260 passes the 512 bound and so uses computed scratch rows. The outer
    // values cover the zero angle, the first step, theta = pi and the last row.
    for (int h : {3, 96, 260}) {
        SCOPED_TRACE(h);
        DirectTwiddles twiddles(h);
        for (int outer : {0, 1, h, 2 * h - 1}) {
            const DirectTwiddles::Row row = twiddles.row(outer, 2 * h);
            const double* c = row.cos;
            const double* s = row.sin;
            // theta is formed as (outer*Pi)/h and then multiplied by inner. Equality is bit for
            // bit, so the rows must use this same order, since a different grouping can round
            // differently.
            double theta = (outer * Pi) / h;
            for (int inner = 0; inner < 2 * h; ++inner) {
                double angle = inner * theta;
                double expected[2] = {std::cos(angle), std::sin(angle)};
                // ASSERT ends the test at the first differing double instead of reporting
                // thousands of them.
                ASSERT_TRUE(sameDoubles(&c[inner], &expected[0], 1));
                ASSERT_TRUE(sameDoubles(&s[inner], &expected[1], 1));
            }
        }
    }
}

}  // namespace
