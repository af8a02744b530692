#pragma once
// Products through the Fourier transform.

#include "bignum/bignum.h"

// |a.re| * |b.re| for plain operands, plain with sign +1 and normalized. With
// h the largest of the four allocated lengths, the transform has N = 2h
// points: the fast transform when h is a power of two, dftProduct otherwise.
// Lengths at which that transform would not round exactly go to splitProduct
// (fft/split_product.h); no allocated digits at all give 0. a and b may be
// the same number; neither is changed.
BigNum fftProduct(const BigNum& a, const BigNum& b);

// The same product through the direct (quadratic) transform of the real
// digits, imaginary digits ignored; exact up to h = MaxExactDirectHalf.
BigNum dftProduct(const BigNum& a, const BigNum& b);
