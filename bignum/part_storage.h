#pragma once
// Owning holders for the digit arrays of BigNum, so that a half-built number
// releases what it already obtained when a later allocation throws. Every
// array comes from allocateDigits; a failure becomes aError {1, origin, bytes}.

#include "bignum/bignum.h"

class DigitArray {
public:
    DigitArray() = default;
    // count digits (contents undefined); 0 gives no array. A negative count or
    // a failed allocation throws aError {1, origin, failureBytes}.
    DigitArray(int count, int origin, int failureBytes);
    DigitArray(DigitArray&& other) noexcept;
    DigitArray& operator=(DigitArray&& other) noexcept;
    DigitArray(const DigitArray&) = delete;
    DigitArray& operator=(const DigitArray&) = delete;
    ~DigitArray();

    double* data() const { return digits_; }
    int size() const { return count_; }
    // Hands the array to a BigNum part, which releases it from then on.
    void moveInto(double*& digits, int& length);

private:
    double* digits_ = nullptr;
    int count_ = 0;
};

// count zero digits; failure {1, origin, failureBytes}.
DigitArray zeroDigits(int count, int origin, int failureBytes);
// A copy of digits[0..length) grown with zeros or cut to newLength digits;
// failure {1, origin, newLength * 8}.
DigitArray resizedCopy(const double* digits, int length, int newLength, int origin);
// Replaces the imaginary part of x by the standard zero part (four zero digits,
// imSign +1). The fresh array is obtained first: on failure {1, origin, 32} x is
// unchanged.
void resetImaginary(BigNum& x, int origin);
