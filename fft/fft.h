#pragma once
// Complex Fourier transforms on the digit arrays of work BigNums: re holds the
// real and im the imaginary components, index for index; both arrays hold at
// least N entries, and entries from N up are not touched. Sign convention:
// forward X[k] = sum_j x[j] e^(+2 pi i jk/N), inverse with e^(-2 pi i jk/N),
// no scaling (the caller divides by N).

#include "bignum/bignum.h"

// Radix-2 decimation in frequency, in place, natural order on return, of a and
// of b (N = 2^L >= 2); both read the same cached twiddle table
// (fft/twiddles.h), so each twiddle is computed once for the two.
void fftForward(BigNum& a, BigNum& b, int N);
// The same transform of one vector, digit for digit what fftForward gives it.
void fftForwardSingle(BigNum& a, int N);
// Inverse (negative exponent) transform of w in place, natural order on return.
void fftInverse(BigNum& w, int N);

// The bit-reversal permutation of re[0..N) and im[0..N), N a power of two.
void bitReversalPermutation(double* re, double* im, int N);

// Direct transform of the real digits of x (imaginary digits ignored),
// zero-padded to N = 2h points, into a fresh vector made by the sized
// constructor with N + 1 digits in each part. Quadratic in N.
BigNum dftForwardReal(const BigNum& x, int h, int N);
