// The kernel for every x86-64 CPU: 64-bit limbs, products through unsigned
// __int128, coarsely integrated operand scanning (CIOS, Koc et al. 1996).

#include <cstring>

#include "rsa/montgomery/montgomery_kernel.h"

namespace {

using u128 = unsigned __int128;

// t[0 .. n+1] += a * bi, over the n + 2 words of t.
inline void addProduct(uint64_t* t, const uint64_t* a, uint64_t bi, int n) {
    uint64_t carry = 0;
    for (int j = 0; j < n; ++j) {
        u128 sum = static_cast<u128>(a[j]) * bi + t[j] + carry;
        t[j] = static_cast<uint64_t>(sum);
        carry = static_cast<uint64_t>(sum >> 64);
    }
    u128 sum = static_cast<u128>(t[n]) + carry;
    t[n] = static_cast<uint64_t>(sum);
    t[n + 1] = static_cast<uint64_t>(sum >> 64);
}

// t = (t + q * m) / 2^64 with q chosen so that the low word cancels.
inline void reduceOneWord(uint64_t* t, const uint64_t* m, uint64_t inverse, int n) {
    const uint64_t q = t[0] * inverse;
    u128 sum = static_cast<u128>(m[0]) * q + t[0];
    uint64_t carry = static_cast<uint64_t>(sum >> 64);
    for (int j = 1; j < n; ++j) {
        sum = static_cast<u128>(m[j]) * q + t[j] + carry;
        t[j - 1] = static_cast<uint64_t>(sum);
        carry = static_cast<uint64_t>(sum >> 64);
    }
    sum = static_cast<u128>(t[n]) + carry;
    t[n - 1] = static_cast<uint64_t>(sum);
    t[n] = t[n + 1] + static_cast<uint64_t>(sum >> 64);
}

// t - m into r when t (n + 1 words) is at least m, else t into r.
inline void subtractIfAtLeast(uint64_t* r, const uint64_t* t, const uint64_t* m, int n) {
    bool atLeastM = t[n] != 0;
    if (!atLeastM) {
        atLeastM = true;
        for (int j = n - 1; j >= 0; --j) {
            if (t[j] != m[j]) {
                atLeastM = t[j] > m[j];
                break;
            }
        }
    }
    if (!atLeastM) {
        std::memcpy(r, t, sizeof(uint64_t) * n);
        return;
    }
    uint64_t borrow = 0;
    for (int j = 0; j < n; ++j) {
        u128 difference = static_cast<u128>(t[j]) - m[j] - borrow;
        r[j] = static_cast<uint64_t>(difference);
        borrow = static_cast<uint64_t>(difference >> 127);
    }
}

class PortableKernel final : public MontgomeryKernel {
public:
    const char* name() const override { return "portable"; }
    bool runsOnThisCpu() const override { return true; }
    int limbBits() const override { return 64; }
    int maxModulusBits() const override { return 1 << 24; }
    int slack() const override { return 1; }

    MontgomeryShape shape(int modulusBits) const override {
        int limbs = (modulusBits + 63) / 64;
        return {limbs, limbs, limbs + 2};
    }

    void store(uint64_t* stored, const uint64_t* limbs, const MontgomeryShape& shape) const override {
        std::memcpy(stored, limbs, sizeof(uint64_t) * shape.limbs);
    }

    void load(uint64_t* limbs, const uint64_t* stored, const MontgomeryShape& shape) const override {
        std::memcpy(limbs, stored, sizeof(uint64_t) * shape.limbs);
    }

    // After word i the scratch t holds (a * b[0..i]) / 2^(64(i+1)) plus multiples
    // of m, below 2m: b < m and a < R give t < (R m + R m) / R. One subtraction
    // therefore reduces it below m.
    void multiply(uint64_t* r, const uint64_t* a, const uint64_t* b, const MontgomeryModulus& m,
                  uint64_t* scratch) const override {
        const int n = m.shape.limbs;
        uint64_t* t = scratch;
        std::memset(t, 0, sizeof(uint64_t) * (n + 2));
        for (int i = 0; i < n; ++i) {
            addProduct(t, a, b[i], n);
            reduceOneWord(t, m.stored, m.inverse, n);
        }
        subtractIfAtLeast(r, t, m.stored, n);
    }
};

}  // namespace

const MontgomeryKernel& portableMontgomeryKernel() {
    static const PortableKernel kernel;
    return kernel;
}
