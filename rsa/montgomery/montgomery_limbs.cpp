#include "rsa/montgomery/montgomery_limbs.h"

#include <cstdint>

#include "bignum/storage.h"

namespace {

using u128 = unsigned __int128;

constexpr int AlignmentWords = 8;  // 64 bytes: one 512-bit vector

uint64_t limbMask(int bits) { return bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

// Digit i (bits 16i .. 16i + 15) of a plain limb number. With 52-bit limbs a
// digit may straddle two limbs; with 64-bit limbs it never does.
int digitOfLimbs(const uint64_t* x, int n, int bits, int i) {
    int position = 16 * i, limb = position / bits, offset = position % bits;
    uint64_t value = x[limb] >> offset;
    if (offset + 16 > bits && limb + 1 < n) value |= x[limb + 1] << (bits - offset);
    return static_cast<int>(value & 0xFFFF);
}

}  // namespace

LimbBuffer::LimbBuffer(int words) : block_(allocateDigits(words + AlignmentWords)) {
    if (block_ == nullptr) throw aError{error_kind::Storage, error_origin::WorkNumber, 0};
    auto address = reinterpret_cast<std::uintptr_t>(block_);
    address = (address + 8 * AlignmentWords - 1) & ~std::uintptr_t{8 * AlignmentWords - 1};
    words_ = reinterpret_cast<uint64_t*>(address);
}

LimbBuffer::~LimbBuffer() { releaseDigits(block_); }

// Newton's iteration x <- x(2 - m0 x) doubles the number of correct low bits;
// x = m0 is already right to 3 bits (m0 * m0 = 1 mod 8 for odd m0).
uint64_t negativeInverse(uint64_t m0, int bits) {
    uint64_t x = m0;
    for (int i = 0; i < 5; ++i) x *= 2 - m0 * x;
    return (0 - x) & limbMask(bits);
}

bool atLeast(const uint64_t* a, const uint64_t* b, int n) {
    for (int i = n - 1; i >= 0; --i)
        if (a[i] != b[i]) return a[i] > b[i];
    return true;
}

bool addLimbs(uint64_t* a, const uint64_t* b, int n, int bits) {
    const uint64_t mask = limbMask(bits);
    u128 carry = 0;
    for (int i = 0; i < n; ++i) {
        u128 sum = static_cast<u128>(a[i]) + b[i] + carry;
        a[i] = static_cast<uint64_t>(sum) & mask;
        carry = sum >> bits;
    }
    return carry != 0;
}

void multiplyByLimb(uint64_t* r, const uint64_t* a, uint64_t k, int n, int bits) {
    const uint64_t mask = limbMask(bits);
    u128 carry = 0;
    for (int i = 0; i < n; ++i) {
        u128 product = static_cast<u128>(a[i]) * k + carry;
        r[i] = static_cast<uint64_t>(product) & mask;
        carry = product >> bits;
    }
}

void subtractLimbs(uint64_t* a, const uint64_t* b, int n, int bits) {
    const uint64_t mask = limbMask(bits);
    uint64_t borrow = 0;
    for (int i = 0; i < n; ++i) {
        u128 difference = static_cast<u128>(a[i]) - b[i] - borrow;
        a[i] = static_cast<uint64_t>(difference) & mask;
        borrow = static_cast<uint64_t>(difference >> 127);
    }
}

// 2r + bit < 2m, so one subtraction brings it below m; a carry out of the top
// limb means 2r + bit >= 2^(n*bits) > m, and the subtraction's borrow cancels it.
void shiftInBit(uint64_t* r, int bit, const uint64_t* m, int n, int bits) {
    const uint64_t mask = limbMask(bits);
    uint64_t carry = static_cast<uint64_t>(bit);
    for (int i = 0; i < n; ++i) {
        uint64_t out = r[i] >> (bits - 1);
        r[i] = ((r[i] << 1) | carry) & mask;
        carry = out;
    }
    if (carry || atLeast(r, m, n)) subtractLimbs(r, m, n, bits);
}

void limbsOf(uint64_t* out, const BigNum& x, int n, int bits) {
    for (int i = 0; i < n; ++i) out[i] = 0;
    const int length = x.bitLength();
    const uint64_t mask = limbMask(bits);
    for (int i = 0; 16 * i < length; ++i) {
        int position = 16 * i, limb = position / bits, offset = position % bits;
        auto digit = static_cast<uint64_t>(digitAt(x, i));
        out[limb] |= (digit << offset) & mask;
        if (offset + 16 > bits && limb + 1 < n) out[limb + 1] |= digit >> (bits - offset);
    }
}

// A number that fits in n limbs is taken as it is: below 2^(n*bits), which is
// all the Montgomery conversion asks. Longer numbers (a base far above the
// modulus) are rare and reduced one bit at a time.
void congruentLimbs(uint64_t* out, const BigNum& x, const uint64_t* m, int n, int bits) {
    const int length = x.bitLength();
    if (length <= n * bits) {
        limbsOf(out, x, n, bits);
        return;
    }
    for (int i = 0; i < n; ++i) out[i] = 0;
    for (int i = length - 1; i >= 0; --i) shiftInBit(out, bitAt(x, i), m, n, bits);
}

BigNum bigNumFromLimbs(const uint64_t* x, int n, int bits) {
    int top = (n * bits + 15) / 16 - 1;
    while (top >= 0 && digitOfLimbs(x, n, bits, top) == 0) --top;
    BigNum result(top + 1, 0, 4, 0);
    for (int i = 0; i <= top; ++i) result.re[i] = digitOfLimbs(x, n, bits, i);
    // The sized constructor leaves the standard zero imaginary part; marking
    // the number real makes it exactly the normalized form.
    result.isComplex = 0;
    return result;
}
