// Equality and ordering of magnitudes; the sign fields are never read.

#include "bignum/bignum.h"
#include "bignum/digit_loops.h"

// Signs are never read, so -5 == 5 gives 1; arrays of different lengths still compare equal when
// the extra high digits are zero.
int operator==(const BigNum& a, const BigNum& b) {
    return compareMagnitudes(a.re, a.reLen, b.re, b.reLen) == 0 &&
           compareMagnitudes(a.im, a.imLen, b.im, b.imLen) == 0;
}

int operator!=(const BigNum& a, const BigNum& b) { return 1 - (a == b); }

int operator>=(const BigNum& a, const BigNum& b) { return compareMagnitudes(a.re, a.reLen, b.re, b.reLen) >= 0; }

int operator<=(const BigNum& a, const BigNum& b) { return compareMagnitudes(a.re, a.reLen, b.re, b.reLen) <= 0; }

// Ordering reads only real digits, so numbers that differ only in the imaginary part give 0 for
// both > and <, yet 1 for !=.
int operator>(const BigNum& a, const BigNum& b) { return 1 - (a <= b); }

int operator<(const BigNum& a, const BigNum& b) { return 1 - (a >= b); }
