#pragma once
// What the kernels on 64-bit limbs in plain order share: the storage (a
// residue is its limbs as they are, least significant first) and the final
// conditional subtraction of operand scanning (CIOS, Koc et al. 1996), whose
// results are fully reduced. Every step runs the same whatever the values.

#include <cstdint>
#include <cstring>

#include "rsa/montgomery/montgomery_kernel.h"

// r = t - m when t (n + 1 words, t[n] at most 1) is at least m, else t; n
// words. Constant-time: one pass finds the borrow of t - m, a second
// subtracts m masked by it.
inline void subtractIfAtLeast(uint64_t* r, const uint64_t* t, const uint64_t* m, int n) {
    using u128 = unsigned __int128;
    uint64_t borrow = 0;
    for (int j = 0; j < n; ++j) borrow = static_cast<uint64_t>((static_cast<u128>(t[j]) - m[j] - borrow) >> 127);
    const uint64_t take = 0 - ((borrow ^ 1) | t[n]);
    borrow = 0;
    for (int j = 0; j < n; ++j) {
        const u128 difference = static_cast<u128>(t[j]) - (m[j] & take) - borrow;
        r[j] = static_cast<uint64_t>(difference);
        borrow = static_cast<uint64_t>(difference >> 127);
    }
}

class WordMontgomeryKernel : public MontgomeryKernel {
public:
    int limbBits() const override { return 64; }
    int slack() const override { return 1; }

    // One limb per 64 bits, and the scratch the kernel's sums need.
    MontgomeryShape shape(int modulusBits) const override {
        const int limbs = (modulusBits + 63) / 64;
        return {limbs, limbs, scratchWords(limbs)};
    }

    void store(uint64_t* stored, const uint64_t* limbs, const MontgomeryShape& shape) const override {
        std::memcpy(stored, limbs, sizeof(uint64_t) * shape.limbs);
    }

    void load(uint64_t* limbs, const uint64_t* stored, const MontgomeryShape& shape) const override {
        std::memcpy(limbs, stored, sizeof(uint64_t) * shape.limbs);
    }

private:
    virtual int scratchWords(int limbs) const = 0;
};
