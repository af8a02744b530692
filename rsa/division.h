#pragma once
// Long division on the real parts of BigNums.

#include "bignum/bignum.h"

// trunc(|a| / |m|), normalized. A divisor whose real part is zero raises
// {3, 8, 0}.
BigNum operator/(const BigNum& a, const BigNum& m);
// |a| mod |m|, normalized, except that a dividend below the divisor comes back
// as an unchanged copy. A divisor whose real part is zero raises {3, 8, 0}.
BigNum operator%(const BigNum& a, const BigNum& m);
