/*
 * Fixed-width arithmetic on n little-endian 64-bit words, done in place on the first operand;
 * carries run upward from word 0, comparisons downward from word n - 1.
 */
#include "rsa/word_numbers.h"

namespace word_numbers {

bool isZero(const uint64_t* a, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != 0) return false;
    return true;
}

bool atLeast(const uint64_t* a, const uint64_t* b, int n) {
    for (int i = n - 1; i >= 0; --i)
        if (a[i] != b[i]) return a[i] > b[i];
    return true;
}

bool equal(const uint64_t* a, const uint64_t* b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

void add(uint64_t* a, const uint64_t* b, int n) {
    unsigned long long carry = 0;
    for (int i = 0; i < n; ++i) {
        unsigned long long sum;
        // Both overflows are taken, without a branch: at most one of them is set.
        carry = static_cast<unsigned>(__builtin_add_overflow(a[i], b[i], &sum)) |
                static_cast<unsigned>(__builtin_add_overflow(sum, carry, &sum));
        a[i] = sum;
    }
}

void subtract(uint64_t* a, const uint64_t* b, int n) {
    unsigned long long borrow = 0;
    for (int i = 0; i < n; ++i) {
        unsigned long long difference;
        borrow = static_cast<unsigned>(__builtin_sub_overflow(a[i], b[i], &difference)) |
                 static_cast<unsigned>(__builtin_sub_overflow(difference, borrow, &difference));
        a[i] = difference;
    }
}

void negate(uint64_t* a, int n) {
    uint64_t carry = 1;
    for (int i = 0; i < n; ++i) {
        // Each word is inverted and 1 is added at word 0; the carry moves up only while a word
        // wraps to 0, so {0, 5} becomes {0, -5}.
        a[i] = ~a[i] + carry;
        carry = carry && a[i] == 0;
    }
}

void halveSigned(uint64_t* a, int n) {
    for (int i = 0; i + 1 < n; ++i) a[i] = (a[i] >> 1) | (a[i + 1] << 63);
    // The arithmetic shift of the top word copies the sign bit down.
    a[n - 1] = static_cast<uint64_t>(static_cast<int64_t>(a[n - 1]) >> 1);
}

int trailingZeros(const uint64_t* a, int n) {
    int i = 0;
    while (i + 1 < n && a[i] == 0) ++i;
    // Zero words are skipped, stopping at the top one.
    return 64 * i + __builtin_ctzll(a[i]);
}

void shiftDown(uint64_t* a, int n, int k) {
    const int words = k / 64, bits = k % 64;
    for (int i = 0; i < n; ++i) {
        // Reading at i + words or above before writing index i keeps the in-place shift intact;
        // with n = 2 and k = 68, a becomes {a[1] >> 4, 0}.
        const uint64_t low = i + words < n ? a[i + words] : 0;
        const uint64_t high = i + words + 1 < n ? a[i + words + 1] : 0;
        // A whole-word shift copies the word directly, since shifting a 64-bit value by 64 is
        // undefined.
        a[i] = bits == 0 ? low : (low >> bits) | (high << (64 - bits));
    }
}

void shiftUp(uint64_t* a, int n, int k) {
    const int words = k / 64, bits = k % 64;
    for (int i = n - 1; i >= 0; --i) {
        const uint64_t high = i - words >= 0 ? a[i - words] : 0;
        const uint64_t low = i - words - 1 >= 0 ? a[i - words - 1] : 0;
        // shiftUp reads at or below index i, so it walks downward.
        a[i] = bits == 0 ? high : (high << bits) | (low >> (64 - bits));
    }
}

}  // namespace word_numbers
