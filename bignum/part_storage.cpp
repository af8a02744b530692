/*
 * Implements the owning holders: a constructor obtains an array from allocateDigits or throws
 * aError, moves hand the array over and leave the source empty, and moveInto passes it to a BigNum
 * part. zeroDigits, resizedCopy and resetImaginary build filled holders on top of these.
 */
#include "bignum/part_storage.h"

#include <algorithm>
#include <utility>

#include "bignum/storage.h"

DigitArray::DigitArray(int count, int origin, int failureBytes) {
    // A zero count returns before any allocation, giving an empty holder and no error.
    if (count == 0) return;
    digits_ = count > 0 ? allocateDigits(count) : nullptr;
    if (digits_ == nullptr) throw aError{error_kind::Storage, origin, failureBytes};
    count_ = count;
}

DigitArray::DigitArray(DigitArray&& other) noexcept
    : digits_(std::exchange(other.digits_, nullptr)), count_(std::exchange(other.count_, 0)) {}

DigitArray& DigitArray::operator=(DigitArray&& other) noexcept {
    if (this != &other) {
        releaseDigits(digits_);
        digits_ = std::exchange(other.digits_, nullptr);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

DigitArray::~DigitArray() { releaseDigits(digits_); }

void DigitArray::moveInto(double*& digits, int& length) {
    releaseDigits(digits);
    digits = std::exchange(digits_, nullptr);
    length = std::exchange(count_, 0);
}

DigitArray zeroDigits(int count, int origin, int failureBytes) {
    DigitArray a(count, origin, failureBytes);
    std::fill_n(a.data(), a.size(), 0.0);
    return a;
}

DigitArray resizedCopy(const double* digits, int length, int newLength, int origin) {
    DigitArray a(newLength, origin, digitBytes(newLength));
    // Length 8 to 4 keeps four digits; length 4 to 8 copies four and zero-fills four.
    int kept = std::min(length, newLength);
    std::copy_n(digits, kept, a.data());
    std::fill(a.data() + kept, a.data() + a.size(), 0.0);
    return a;
}

// The new array is obtained before moveInto, so a throw leaves x untouched.
void resetImaginary(BigNum& x, int origin) {
    DigitArray zero = zeroDigits(4, origin, 32);
    zero.moveInto(x.im, x.imLen);
    x.imSign = 1;
}
