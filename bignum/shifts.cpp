// Shifts of the real magnitude, negation and parity. The shifts work on a copy
// of the operand and move only real digits; the sign and the imaginary part
// are carried over.

#include <climits>

#include "bignum/bignum.h"
#include "bignum/digit_loops.h"
#include "bignum/storage.h"

namespace {
// Counts are taken as 64-bit values so that -INT_MIN and 16 * reLen cannot
// overflow.
BigNum shiftedLeft(const BigNum& x, long long n);

BigNum shiftedRight(const BigNum& x, long long n) {
    if (n < 0) return shiftedLeft(x, -n);
    BigNum w(x);
    if (n == 0) return w;
    if (n >= 16LL * w.reLen) return BigNum(0);
    shiftDigitsDown(w.re, w.reLen, static_cast<int>(n / 16), static_cast<int>(n % 16));
    return w;
}

BigNum shiftedLeft(const BigNum& x, long long n) {
    if (n < 0) return shiftedRight(x, -n);
    // bitLength counts in an int: a result with more bits is refused like the
    // storage for it.
    if (x.bitLength() + n > INT_MAX)
        throw aError{error_kind::Storage, error_origin::Resize, digitBytes(x.reLen + n / 16 + 1)};
    BigNum w(x);
    if (n == 0) return w;
    int q = static_cast<int>(n / 16);
    // One spare digit on top receives the bits shifted out of the old top digit.
    // The length request cannot overflow: reLen < 2^29 and q <= 2^27.
    w.resize(w.reLen + q + 1, w.imLen);
    shiftDigitsUp(w.re, w.reLen, q, static_cast<int>(n % 16));
    return w;
}
}  // namespace

BigNum operator<<(const BigNum& x, int n) { return shiftedLeft(x, n); }

BigNum operator>>(const BigNum& x, int n) { return shiftedRight(x, n); }

BigNum& BigNum::operator<<=(int n) {
    BigNum shifted = *this << n;
    *this = shifted;
    return *this;
}

BigNum& BigNum::operator>>=(int n) {
    BigNum shifted = *this >> n;
    *this = shifted;
    return *this;
}

BigNum BigNum::operator-() {
    reSign = -reSign;
    imSign = -imSign;
    return *this;
}

int isEven(const BigNum& x) { return bitAt(x, 0) ? 0 : 1; }
