// Schoolbook long division in base 65536 (HAC 14.20). The running remainder
// is a window of t + 2 digits sliding down a copy of the dividend, t being the
// index of the divisor's top digit: after each step the window is below the
// divisor, so bringing down the next dividend digit is moving the window one
// digit down, and what is left at the bottom at the end is the remainder.

#include <cstdint>

#include "bignum/digit_loops.h"
#include "rsa/division.h"

namespace {

// The divisor's real part is what divides; zero there (whatever the imaginary
// part holds) is division by zero.
int divisorTop(const BigNum& m) {
    int t = m.reTop();
    if (t < 0) throw aError{error_kind::DivisionByZero, error_origin::Division, 0};
    return t;
}

// Quotient digit estimate for a window w >= m with t >= 1: the top three
// window digits over the top two divisor digits plus one. Since the divisor's
// top value is rounded up, the estimate never exceeds the true digit. (When
// w[t+1] is 0 this is the two-digit form R[t]*65536 + R[t-1].) The numerator
// is below 2^48 and the denominator at most 2^32, so integer division gives
// what the floating-point quotient truncated would.
int64_t estimateDigit(const double* w, const double* m, int t) {
    int64_t numerator = (digitValue(w[t + 1]) << 32) + (digitValue(w[t]) << 16) + digitValue(w[t - 1]);
    int64_t denominator = (digitValue(m[t]) << 16) + digitValue(m[t - 1]) + 1;
    return numerator / denominator;
}

// w[0..t+1] -= q * m[0..t]; requires q * m <= w. Each column first takes its
// whole product (q * m[i] < 2^32, exact in a double, and independent of the
// other columns); one pass then carries the negative columns upward.
void subtractMultiple(double* w, const double* m, int t, int64_t q) {
    double multiplier = static_cast<double>(q);
    for (int i = 0; i <= t; ++i) w[i] -= multiplier * m[i];
    int64_t carry = 0;  // floor(column / 65536), 0 or negative
    for (int i = 0; i <= t; ++i) {
        int64_t column = digitValue(w[i]) + carry;
        carry = column >> 16;
        w[i] = static_cast<double>(column & 0xFFFF);
    }
    w[t + 1] = static_cast<double>(digitValue(w[t + 1]) + carry);
}

// Settles one quotient digit: the largest q with q * m <= w, leaving w - q * m
// (below m) in the window. Returns q.
int64_t settleDigit(double* w, const double* m, int t) {
    if (t == 0) {
        // One-digit divisor: the window is below 65536 * m[0], so its value fits
        // 32 bits and the exact quotient is that largest q directly; counting
        // up from the (loose) estimate over m[0] + 1 ends on the same digit.
        int64_t value = (digitValue(w[1]) << 16) + digitValue(w[0]);
        int64_t q = value / digitValue(m[0]);
        w[0] = static_cast<double>(value - q * digitValue(m[0]));
        w[1] = 0;
        return q;
    }
    // Correct the estimate upward, one divisor at a time, while the rest still
    // holds one: the same digit as counting u up from the estimate while
    // u * m <= w. The estimate falls short by at most 2.
    int64_t q = estimateDigit(w, m, t);
    subtractMultiple(w, m, t, q);
    while (compareMagnitudes(w, t + 2, m, t + 1) >= 0) {
        subtractMagnitudes(w, t + 2, m, t + 1, w);
        ++q;
    }
    return q;
}

// Divides |a| by |m| (m's top real digit at index t, a >= m) and returns a work
// number whose real digits 0..t hold the remainder and are zero above. With
// quotient given, digit k - t of its real part receives quotient digit k - t.
BigNum divideDigits(const BigNum& a, const BigNum& m, int t, BigNum* quotient) {
    int ta = a.reTop();
    BigNum work(ta + 2, 0, 4, 0);
    for (int i = 0; i <= ta; ++i) work.re[i] = a.re[i];
    for (int k = ta; k >= t; --k) {
        double* window = work.re + (k - t);
        if (compareMagnitudes(window, t + 2, m.re, t + 1) < 0) continue;
        int64_t q = settleDigit(window, m.re, t);
        if (quotient != nullptr) quotient->re[k - t] = static_cast<double>(q);
    }
    return work;
}

}  // namespace

BigNum operator/(const BigNum& a, const BigNum& m) {
    int t = divisorTop(m);
    if (a < m) return BigNum(0);
    if (a == m) return BigNum(1);
    BigNum quotient(a.reLen, 0, 4, 0);
    divideDigits(a, m, t, &quotient);
    quotient.normalize();
    return quotient;
}

BigNum operator%(const BigNum& a, const BigNum& m) {
    int t = divisorTop(m);
    if (a < m) return a;
    if (a == m) return BigNum(0);
    BigNum remainder = divideDigits(a, m, t, nullptr);
    remainder.normalize();
    return remainder;
}
