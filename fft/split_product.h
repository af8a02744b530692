#pragma once
// Products longer than the transforms can round exactly.

#include "bignum/bignum.h"

// Largest half-lengths h at which the transform products come out exact for
// any digits 0..65535: the direct transform (h not a power of two) up to 214,
// the fast one up to 32768. With every digit 65535 the first wrong digits
// appear at h = 215 and at h = 65536.
constexpr int MaxExactDirectHalf = 214;
constexpr int MaxExactFastHalf = 32768;

// |a.re| * |b.re|, plain with sign +1 and normalized, for operands of any
// length: both real parts are cut into pieces of `piece` digits (a power of
// two, 4 .. MaxExactFastHalf), every pair of pieces is multiplied by
// fftProduct on its fast path, and the products are added at their digit
// offsets. Imaginary digits are ignored. Failure: storage, as fftProduct.
BigNum splitProduct(const BigNum& a, const BigNum& b, int piece);
