// The kernel for every x86-64 CPU: 64-bit limbs, products through unsigned
// __int128, coarsely integrated operand scanning (CIOS, Koc et al. 1996).

#include <cstring>

#include "rsa/montgomery/montgomery_word_kernel.h"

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

class PortableKernel final : public WordMontgomeryKernel {
public:
    const char* name() const override { return "portable"; }
    bool runsOnThisCpu() const override { return true; }
    int maxModulusBits() const override { return 1 << 24; }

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

private:
    int scratchWords(int limbs) const override { return limbs + 2; }  // t
};

}  // namespace

const MontgomeryKernel& portableMontgomeryKernel() {
    static const PortableKernel kernel;
    return kernel;
}
