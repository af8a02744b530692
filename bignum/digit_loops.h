#pragma once
// Digit loops over raw arrays of base-65536 digits held in doubles, least
// significant first (the representation of bignum.h). Lengths are allocated
// lengths; digits beyond an array's length count as zeros of that array.

// Index of the highest non-zero digit of d[0..len), -1 if there is none.
int topIndex(const double* d, int len);

// Sign (-1, 0, 1) of |x| - |y|, comparing from the top digit down.
int compareMagnitudes(const double* x, int xLen, const double* y, int yLen);

// w[0..max(xLen, yLen)] = x + y, the last digit being the final carry.
// w holds at least max(xLen, yLen) + 1 digits; it may not overlap x or y.
void addMagnitudes(const double* x, int xLen, const double* y, int yLen, double* w);

// w[0..xLen) = x - y. Requires |x| >= |y|; w's digits from xLen up are untouched.
void subtractMagnitudes(const double* x, int xLen, const double* y, int yLen, double* w);

// z = x * y, schoolbook. z holds xLen + yLen digits, all zero on entry, and
// may not overlap x or y.
void multiplyMagnitudes(const double* x, int xLen, const double* y, int yLen, double* z);

// In place, d[0..len) shifted up by 16*q + r bits (r in 0..15); bits moved past
// d[len - 1] are lost, so callers leave q + 1 zero digits on top. Requires q < len.
void shiftDigitsUp(double* d, int len, int q, int r);

// In place, d[0..len) shifted down by 16*q + r bits (r in 0..15), zeros moved
// in from the top. Requires q < len.
void shiftDigitsDown(double* d, int len, int q, int r);
