#pragma once
// Products through the Fourier transform.

#include "bignum/bignum.h"

// |a.re| * |b.re| for plain operands, plain with sign +1 and normalized. With
// h the largest of the four allocated lengths, the transform has N = 2h
// points: the fast transform when h is a power of two, dftProduct otherwise.
// a and b may be the same number; neither is changed.
BigNum fftProduct(const BigNum& a, const BigNum& b);

// The same product through the direct (quadratic) transform of the real
// digits, for any h; imaginary digits are ignored.
BigNum dftProduct(const BigNum& a, const BigNum& b);
