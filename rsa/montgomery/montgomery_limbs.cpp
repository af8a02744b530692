#include "rsa/montgomery/montgomery_limbs.h"

#include <string.h>

#include <algorithm>
#include <cstddef>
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

LimbBuffer::LimbBuffer(int words) : block_(allocateDigits(words + AlignmentWords)), count_(words) {
    if (block_ == nullptr) throw aError{error_kind::Storage, error_origin::WorkNumber, 0};
    auto address = reinterpret_cast<std::uintptr_t>(block_);
    address = (address + 8 * AlignmentWords - 1) & ~std::uintptr_t{8 * AlignmentWords - 1};
    words_ = reinterpret_cast<uint64_t*>(address);
}

LimbBuffer::~LimbBuffer() {
    explicit_bzero(words_, sizeof(uint64_t) * static_cast<std::size_t>(count_));
    releaseDigits(block_);
}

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
    subtractIfAtLeastSecret(r, carry != 0, m, n, bits);
}

// One pass finds the borrow of a - m, a second subtracts m masked by it:
// no branch and no memory access depends on the values.
void subtractIfAtLeastSecret(uint64_t* a, bool carry, const uint64_t* m, int n, int bits) {
    uint64_t borrow = 0;
    for (int i = 0; i < n; ++i) borrow = static_cast<uint64_t>((static_cast<u128>(a[i]) - m[i] - borrow) >> 127);
    const uint64_t take = 0 - ((borrow ^ 1) | static_cast<uint64_t>(carry));
    const uint64_t mask = limbMask(bits);
    borrow = 0;
    for (int i = 0; i < n; ++i) {
        const u128 difference = static_cast<u128>(a[i]) - (m[i] & take) - borrow;
        a[i] = static_cast<uint64_t>(difference) & mask;
        borrow = static_cast<uint64_t>(difference >> 127);
    }
}

void selectEntry(uint64_t* out, const uint64_t* table, int entries, int words, int index) {
    for (int j = 0; j < words; ++j) out[j] = 0;
    for (int e = 0; e < entries; ++e) {
        // All ones for the wanted entry: (e ^ index) - 1 borrows only at 0.
        const uint64_t take = 0 - ((static_cast<uint64_t>(static_cast<unsigned>(e ^ index)) - 1) >> 63);
        const uint64_t* entry = table + static_cast<std::size_t>(e) * words;
        for (int j = 0; j < words; ++j) out[j] |= entry[j] & take;
    }
}

void repackLimbs(uint64_t* out, int outBits, int outCount, const uint64_t* in, int inBits, int inCount) {
    const uint64_t mask = limbMask(outBits);
    for (int i = 0; i < outCount; ++i) out[i] = 0;
    for (int i = 0; i < inCount; ++i) {
        const int position = i * inBits;
        const int limb = position / outBits, offset = position % outBits;
        if (limb >= outCount) break;
        out[limb] |= (in[i] << offset) & mask;
        // The bits of in[i] that spill into the next limbs (at most two, from
        // a 64-bit limb into 52-bit ones).
        for (int spill = outBits - offset, next = limb + 1; spill < inBits && next < outCount;
             spill += outBits, ++next)
            out[next] |= (in[i] >> spill) & mask;
    }
}

void limbsOf(uint64_t* out, const BigNum& x, int n, int bits) {
    for (int i = 0; i < n; ++i) out[i] = 0;
    const int length = std::min(16 * x.reLen, n * bits);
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
    BigNum result(digitsOfLimbs(n, bits), 0, 4, 0);
    setFromLimbs(result, x, n, bits);
    return result;
}

// One fixed pass over every digit the limbs can hold; only the length field
// then says where the top digit is, so neither the work nor the memory
// touched depends on the value.
void setFromLimbs(BigNum& result, const uint64_t* x, int n, int bits) {
    const int digits = digitsOfLimbs(n, bits);
    // top = the highest i with a non-zero digit, -1 for zero, by masks.
    int64_t top = -1;
    for (int i = 0; i < digits; ++i) {
        const auto digit = static_cast<uint64_t>(digitOfLimbs(x, n, bits, i));
        const int64_t nonZero = -static_cast<int64_t>(((digit - 1) >> 63) ^ 1);
        top = (top & ~nonZero) | (i & nonZero);
        result.re[i] = static_cast<double>(digit);
    }
    // The digits above top are 0, so the shorter length is the normalized
    // form; the allocation behind it may be longer.
    result.reLen = roundUp4(static_cast<int>(top) + 1);
    result.reSign = 1;
    // The sized constructor leaves the standard zero imaginary part; marking
    // the number real makes it exactly the normalized form.
    result.isComplex = 0;
}
