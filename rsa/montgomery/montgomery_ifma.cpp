// The kernel for CPUs with AVX-512 IFMA (vpmadd52luq / vpmadd52huq): 52-bit
// limbs, eight to a 512-bit register, word-by-word Montgomery reduction with
// the whole row of products and reductions done in vector registers.
//
// Layout: with K registers per residue (2..10) and p lanes used in each
// (n = K * p limbs), limb l lives in register l % K, lane l / K; in memory at
// word 8 * (l % K) + l / K. Dropping the lowest limb (the division by 2^52
// of each reduction step) then moves every limb to the register below,
// same lane: a renaming of registers, plus one lane shift for the register that
// held limb 0. The reduction's serial chain from one step to the next thus
// never waits for a cross-lane move.
//
// The quotient digit of a step is q = t0 * (-m^-1) mod 2^52 for the lowest
// limb t0. For a modulus whose lowest limb is all ones (m = -1 mod 2^52,
// which MontgomeryParams arranges by reducing modulo a multiple of m) it is
// t0 itself: one multiply-add less on the serial chain of every step.
//
// Every loop over registers or renamings is unrolled (GCC would not unroll
// those of three or more passes by itself), so that the accumulators are
// registers, not memory, and every index is a constant.
//
// Nothing branches on the values: every product takes the same steps, and
// the final carry pass resolves its rare ripple with bit masks (normalize).
//
// Compiled for AVX-512 through target attributes only; it is called only
// after a run-time check of the CPU, so the default build runs everywhere.

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rsa/montgomery/montgomery_kernel.h"

namespace {

constexpr int LimbBits = 52;
constexpr uint64_t LimbMask = (uint64_t{1} << LimbBits) - 1;
constexpr int Lanes = 8;
constexpr int MinRegisters = 2;
constexpr int MaxRegisters = 10;  // 80 limbs: moduli up to 4158 bits
// Cycles one step waits on the one before with an all-ones lowest limb: the
// broadcast of the lowest limb, a multiply-add and an addition.
constexpr int ChainCycles = 8;

// GCC 12 reports its own AVX-512 intrinsics (their deliberately uninitialized
// "undefined" vectors) as uninitialized when they are inlined into functions
// with a target attribute; the warnings are false and GCC 13 no longer gives them.
// Clang has no such warning group and would reject the name.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define IFMA_TARGET __attribute__((target("avx512f,avx512ifma,bmi2")))
#define IFMA_INLINE __attribute__((target("avx512f,avx512ifma,bmi2"), always_inline)) inline

// Values every step of one multiplication reads.
template <int K>
struct StepConstants {
    __m512i a[K];           // the multiplicand
    __m512i m[K];           // the modulus
    __m512i mLowShifted;    // m's register 0 moved down one lane
    __m512i inverse;        // -m^-1 mod 2^52 in every lane
    __m512i zero;
    __m512i limbMask;
};

// One reduction step, for limb i of b. acc holds the running sum, K registers
// renamed by u = i % K: logical register j is acc[(j + u) % K]. On entry the
// lowest limb (logical register 0, lane 0) already includes lo(a0 * bi).
// On exit the sum has had a * bi + q * m added and been divided by 2^52, and
// the new lowest limb already includes lo(a0 * bNext).
//
// Every limb is kept as an unnormalized 64-bit sum: each step adds at most four
// 52-bit halves and a small carry to it, and it stays in the accumulator for at
// most n steps, so with n <= 80 it stays below 2^61.
//
// AllOnes: m = -1 mod 2^52, so q is the lowest limb itself (the multiply-adds
// read only the low 52 bits of each operand).
template <int K, bool AllOnes>
IFMA_INLINE void reductionStep(__m512i* acc, const StepConstants<K>& c, int u, uint64_t bi,
                               uint64_t bNext) {
#define LOGICAL(j) acc[((j) + u) % K]
    const __m512i zero = c.zero;
    const __m512i b = _mm512_set1_epi64(static_cast<long long>(bi));
    const __m512i next = _mm512_set1_epi64(static_cast<long long>(bNext));

    // The serial chain: q from the lowest limb, in every lane.
    const __m512i q = AllOnes ? LOGICAL(0) : _mm512_madd52lo_epu64(zero, LOGICAL(0), c.inverse);
    const __m512i qAll = _mm512_broadcastq_epi64(_mm512_castsi512_si128(q));
    // Adding lo(m0 * q) makes the lowest limb a multiple of 2^52: it carries
    // (limb + 2^52 - 1) >> 52 upward, which is known before q is.
    const __m512i carry = _mm512_maskz_srli_epi64(1, _mm512_add_epi64(LOGICAL(0), c.limbMask), LimbBits);
    const __m512i lowShifted = _mm512_alignr_epi64(zero, LOGICAL(0), 1);

    // Each register gains its products with bi (the high half of a[j-1] * bi
    // belongs one limb up, which after the shift is limb j - 1's place) and
    // two products with q. The products with bi are summed apart, before q is
    // known, and the two with q go into separate sums added last: from one q
    // to the next, the chain is one multiply-add and one addition. Logical
    // register 1 becomes the lowest; it also gains a0 * bNext and the carry.
    __m512i x = _mm512_madd52hi_epu64(_mm512_madd52lo_epu64(zero, c.a[1], b), c.a[0], b);
    x = _mm512_madd52lo_epu64(x, c.a[0], next);
    LOGICAL(1) = _mm512_add_epi64(_mm512_madd52lo_epu64(LOGICAL(1), c.m[1], qAll),
                                  _mm512_add_epi64(_mm512_madd52hi_epu64(x, c.m[0], qAll), carry));
    // The registers further up are needed only in later steps.
    #pragma GCC unroll 16
    for (int j = 2; j < K; ++j) {
        x = _mm512_madd52hi_epu64(_mm512_madd52lo_epu64(zero, c.a[j], b), c.a[j - 1], b);
        LOGICAL(j) = _mm512_add_epi64(_mm512_madd52lo_epu64(LOGICAL(j), c.m[j], qAll),
                                      _mm512_madd52hi_epu64(x, c.m[j - 1], qAll));
    }
    // The old register 0 without its lowest limb becomes the top register.
    x = _mm512_madd52hi_epu64(zero, c.a[K - 1], b);
    LOGICAL(0) = _mm512_add_epi64(_mm512_madd52lo_epu64(lowShifted, c.mLowShifted, qAll),
                                  _mm512_madd52hi_epu64(x, c.m[K - 1], qAll));
#undef LOGICAL
}

// One carry round: every limb keeps its low 52 bits and passes the bits above
// to the next limb. Limb l + 1 is in register l % K + 1, same lane, or, from
// the top register, in register 0 one lane up.
template <int K>
IFMA_INLINE void carryRound(__m512i* acc, __m512i zero, __m512i limbMask) {
    __m512i carries[K];
    #pragma GCC unroll 16
    for (int j = 0; j < K; ++j) {
        carries[j] = _mm512_srli_epi64(acc[j], LimbBits);
        acc[j] = _mm512_and_si512(acc[j], limbMask);
    }
    acc[0] = _mm512_add_epi64(acc[0], _mm512_alignr_epi64(carries[K - 1], zero, Lanes - 1));
    #pragma GCC unroll 16
    for (int j = 1; j < K; ++j) acc[j] = _mm512_add_epi64(acc[j], carries[j - 1]);
}

// The limbs of register j sit at bits j, j + K, j + 2K, ... of a mask in limb
// order (bit l for limb l = lane * K + j); these are those positions within
// the low (high = false) or the high 64 bits.
constexpr uint64_t limbPositions(int K, int j, bool high) {
    uint64_t positions = 0;
    for (int lane = 0; lane < Lanes; ++lane) {
        const int bit = lane * K + j - (high ? 64 : 0);
        if (bit >= 0 && bit < 64) positions |= uint64_t{1} << bit;
    }
    return positions;
}

// Brings every limb below 2^52 in the same steps whatever the values (the
// value is below R, so nothing carries out of the top limb). Limbs start
// below 2^61: after one carry round each is below 2^52 + 2^9, so a limb at or
// above 2^52 passes on exactly one, and a limb at 2^52 - 1 passes on the one
// it receives. That ripple is an addition of bit masks in limb order: with G
// the limbs at or above 2^52 and P those at 2^52 - 1, the limbs that receive
// a carry are ((G << 1) + P) ^ P.
template <int K>
IFMA_INLINE void normalize(__m512i* acc, __m512i zero, __m512i limbMask) {
    carryRound<K>(acc, zero, limbMask);
    using u128 = unsigned __int128;
    u128 generate = 0, propagate = 0;
    #pragma GCC unroll 16
    for (int j = 0; j < K; ++j) {
        const uint64_t g = _mm512_cmpgt_epu64_mask(acc[j], limbMask), p = _mm512_cmpeq_epu64_mask(acc[j], limbMask);
        const uint64_t low = limbPositions(K, j, false), high = limbPositions(K, j, true);
        const int lowCount = __builtin_popcountll(low);
        generate |= _pdep_u64(g, low) | static_cast<u128>(_pdep_u64(g >> lowCount, high)) << 64;
        propagate |= _pdep_u64(p, low) | static_cast<u128>(_pdep_u64(p >> lowCount, high)) << 64;
    }
    const u128 receives = ((generate << 1) + propagate) ^ propagate;
    const __m512i one = _mm512_srli_epi64(limbMask, LimbBits - 1);
    #pragma GCC unroll 16
    for (int j = 0; j < K; ++j) {
        const uint64_t low = limbPositions(K, j, false), high = limbPositions(K, j, true);
        const int lowCount = __builtin_popcountll(low);
        const auto k = static_cast<__mmask8>(_pext_u64(static_cast<uint64_t>(receives), low) |
                                             _pext_u64(static_cast<uint64_t>(receives >> 64), high) << lowCount);
        acc[j] = _mm512_and_si512(_mm512_mask_add_epi64(acc[j], k, acc[j], one), limbMask);
    }
}

// r = a * b / 2^(52n) mod m, n = K * p, below 2m when a, b < 2m (4m <= R
// gives (2m * 2m + R * m) / R <= 2m).
template <int K, bool AllOnes>
IFMA_TARGET void multiplyK(uint64_t* r, const uint64_t* a, const uint64_t* b, const uint64_t* m,
                           uint64_t inverse, int p) {
    StepConstants<K> c;
    __m512i acc[K];
    c.zero = _mm512_setzero_si512();
    #pragma GCC unroll 16
    for (int j = 0; j < K; ++j) {
        c.a[j] = _mm512_loadu_si512(a + Lanes * j);
        c.m[j] = _mm512_loadu_si512(m + Lanes * j);
        acc[j] = c.zero;
    }
    c.mLowShifted = _mm512_alignr_epi64(c.zero, c.m[0], 1);
    c.inverse = _mm512_set1_epi64(static_cast<long long>(inverse));
    c.limbMask = _mm512_set1_epi64(static_cast<long long>(LimbMask));

    acc[0] = _mm512_madd52lo_epu64(c.zero, c.a[0], _mm512_set1_epi64(static_cast<long long>(b[0])));
    // Limb i = lane * K + u of b is at word u * 8 + lane. After K steps the
    // renaming is back where it started, so the lane loop needs no bookkeeping.
    for (int lane = 0; lane < p; ++lane) {
        #pragma GCC unroll 16
        for (int u = 0; u < K; ++u) {
            uint64_t bi = b[u * Lanes + lane];
            uint64_t bNext = u + 1 < K ? b[(u + 1) * Lanes + lane] : (lane + 1 < p ? b[lane + 1] : 0);
            reductionStep<K, AllOnes>(acc, c, u, bi, bNext);
        }
    }
    normalize<K>(acc, c.zero, c.limbMask);
    #pragma GCC unroll 16
    for (int j = 0; j < K; ++j) _mm512_storeu_si512(r + Lanes * j, acc[j]);
}

// Two products of one shape at once: the steps of the two alternate, so that
// one's serial chain runs while the other's products fill the units.
template <int K, bool AllOnes>
IFMA_TARGET void multiplyPairK(uint64_t* r1, const uint64_t* a1, const uint64_t* b1, const uint64_t* m1,
                               uint64_t inverse1, uint64_t* r2, const uint64_t* a2, const uint64_t* b2,
                               const uint64_t* m2, uint64_t inverse2, int p) {
    StepConstants<K> c1, c2;
    __m512i acc1[K], acc2[K];
    c1.zero = c2.zero = _mm512_setzero_si512();
    #pragma GCC unroll 16
    for (int j = 0; j < K; ++j) {
        c1.a[j] = _mm512_loadu_si512(a1 + Lanes * j);
        c1.m[j] = _mm512_loadu_si512(m1 + Lanes * j);
        c2.a[j] = _mm512_loadu_si512(a2 + Lanes * j);
        c2.m[j] = _mm512_loadu_si512(m2 + Lanes * j);
        acc1[j] = acc2[j] = c1.zero;
    }
    c1.mLowShifted = _mm512_alignr_epi64(c1.zero, c1.m[0], 1);
    c2.mLowShifted = _mm512_alignr_epi64(c2.zero, c2.m[0], 1);
    c1.inverse = _mm512_set1_epi64(static_cast<long long>(inverse1));
    c2.inverse = _mm512_set1_epi64(static_cast<long long>(inverse2));
    c1.limbMask = c2.limbMask = _mm512_set1_epi64(static_cast<long long>(LimbMask));

    acc1[0] = _mm512_madd52lo_epu64(c1.zero, c1.a[0], _mm512_set1_epi64(static_cast<long long>(b1[0])));
    acc2[0] = _mm512_madd52lo_epu64(c2.zero, c2.a[0], _mm512_set1_epi64(static_cast<long long>(b2[0])));
    for (int lane = 0; lane < p; ++lane) {
        #pragma GCC unroll 16
        for (int u = 0; u < K; ++u) {
            const int at = u * Lanes + lane;
            const int next = u + 1 < K ? (u + 1) * Lanes + lane : lane + 1;
            const bool last = u + 1 == K && lane + 1 == p;
            reductionStep<K, AllOnes>(acc1, c1, u, b1[at], last ? 0 : b1[next]);
            reductionStep<K, AllOnes>(acc2, c2, u, b2[at], last ? 0 : b2[next]);
        }
    }
    normalize<K>(acc1, c1.zero, c1.limbMask);
    normalize<K>(acc2, c2.zero, c2.limbMask);
    #pragma GCC unroll 16
    for (int j = 0; j < K; ++j) {
        _mm512_storeu_si512(r1 + Lanes * j, acc1[j]);
        _mm512_storeu_si512(r2 + Lanes * j, acc2[j]);
    }
}

// out = entry `index` of the table, every entry read: K registers of each
// entry masked by whether it is the one, or-ed together.
template <int K>
IFMA_TARGET void selectK(uint64_t* out, const uint64_t* table, int entries, int index) {
    __m512i acc[K];
    #pragma GCC unroll 16
    for (int j = 0; j < K; ++j) acc[j] = _mm512_setzero_si512();
    const __m512i wanted = _mm512_set1_epi64(index);
    for (int e = 0; e < entries; ++e) {
        const __mmask8 take = _mm512_cmpeq_epi64_mask(_mm512_set1_epi64(e), wanted);
        const uint64_t* entry = table + static_cast<std::size_t>(e) * K * Lanes;
        #pragma GCC unroll 16
        for (int j = 0; j < K; ++j) acc[j] = _mm512_mask_or_epi64(acc[j], take, acc[j], _mm512_loadu_si512(entry + Lanes * j));
    }
    #pragma GCC unroll 16
    for (int j = 0; j < K; ++j) _mm512_storeu_si512(out + Lanes * j, acc[j]);
}

#pragma GCC diagnostic pop

class IfmaKernel final : public MontgomeryKernel {
public:
    const char* name() const override { return "ifma"; }
    bool runsOnThisCpu() const override {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma") &&
               __builtin_cpu_supports("bmi2");
    }
    int limbBits() const override { return LimbBits; }
    // n = 8 * MaxRegisters limbs, and 4m <= R = 2^(52n).
    int maxModulusBits() const override { return LimbBits * Lanes * MaxRegisters - 2; }
    int slack() const override { return 2; }

    bool prefersAllOnesLowLimb() const override { return true; }

    // Enough limbs that 4m <= R, in the shape whose steps cost least: a step
    // waits ChainCycles on the one before and issues 4K multiply-adds, two a
    // cycle; ties go to fewer registers. At least two registers, so that the
    // renaming has something to rename.
    MontgomeryShape shape(int modulusBits) const override {
        return cheapest(modulusBits, [](int registers, int lanes) {
            return registers * lanes * std::max(ChainCycles, 2 * registers);
        });
    }

    // Two products at a time keep the units busy: the fewest multiply-adds,
    // 4K per limb, whatever the step count.
    MontgomeryShape pairedShape(int modulusBits) const override {
        return cheapest(modulusBits, [](int registers, int lanes) { return registers * lanes * registers; });
    }

    void store(uint64_t* stored, const uint64_t* limbs, const MontgomeryShape& shape) const override {
        const int registers = shape.storedWords / Lanes;
        std::memset(stored, 0, sizeof(uint64_t) * shape.storedWords);
        for (int l = 0; l < shape.limbs; ++l) stored[wordOf(l, registers)] = limbs[l];
    }

    void load(uint64_t* limbs, const uint64_t* stored, const MontgomeryShape& shape) const override {
        const int registers = shape.storedWords / Lanes;
        for (int l = 0; l < shape.limbs; ++l) limbs[l] = stored[wordOf(l, registers)];
    }

    void multiply(uint64_t* r, const uint64_t* a, const uint64_t* b, const MontgomeryModulus& m,
                  uint64_t*) const override {
        const int registers = m.shape.storedWords / Lanes;
        const int lanes = m.shape.limbs / registers;
        withRegisters(registers, m.inverse == 1, [&]<int K, bool AllOnes>() {
            multiplyK<K, AllOnes>(r, a, b, m.stored, m.inverse, lanes);
        });
    }

    void multiplyPair(uint64_t* r1, const uint64_t* a1, const uint64_t* b1, const MontgomeryModulus& m1, uint64_t*,
                      uint64_t* r2, const uint64_t* a2, const uint64_t* b2, const MontgomeryModulus& m2,
                      uint64_t*) const override {
        const int registers = m1.shape.storedWords / Lanes;
        const int lanes = m1.shape.limbs / registers;
        withRegisters(registers, m1.inverse == 1 && m2.inverse == 1, [&]<int K, bool AllOnes>() {
            multiplyPairK<K, AllOnes>(r1, a1, b1, m1.stored, m1.inverse, r2, a2, b2, m2.stored, m2.inverse, lanes);
        });
    }

    bool interleavesPairs() const override { return true; }

    void select(uint64_t* out, const uint64_t* table, int entries, int index,
                const MontgomeryShape& shape) const override {
        withRegisters(shape.storedWords / Lanes, false,
                      [&]<int K, bool>() { selectK<K>(out, table, entries, index); });
    }

    // Squarings take the interleaved product: a squaring of its own saves
    // nothing in this layout, where every register holds limbs of every size.
    void squarePair(uint64_t* r1, const uint64_t* a1, const MontgomeryModulus& m1, uint64_t* scratch1, uint64_t* r2,
                    const uint64_t* a2, const MontgomeryModulus& m2, uint64_t* scratch2) const override {
        multiplyPair(r1, a1, a1, m1, scratch1, r2, a2, a2, m2, scratch2);
    }

private:
    static int wordOf(int limb, int registers) { return Lanes * (limb % registers) + limb / registers; }

    // run.template operator()<K, AllOnes>() for the register count K.
    template <typename Run>
    static void withRegisters(int registers, bool allOnes, Run run) {
        if (allOnes) withRegisterCount<true>(registers, run);
        else withRegisterCount<false>(registers, run);
    }

    template <bool AllOnes, typename Run>
    static void withRegisterCount(int registers, Run run) {
        switch (registers) {
            case 2: run.template operator()<2, AllOnes>(); break;
            case 3: run.template operator()<3, AllOnes>(); break;
            case 4: run.template operator()<4, AllOnes>(); break;
            case 5: run.template operator()<5, AllOnes>(); break;
            case 6: run.template operator()<6, AllOnes>(); break;
            case 7: run.template operator()<7, AllOnes>(); break;
            case 8: run.template operator()<8, AllOnes>(); break;
            case 9: run.template operator()<9, AllOnes>(); break;
            default: run.template operator()<10, AllOnes>(); break;
        }
    }

    // The shape of least cost(registers, lanes) with 4m <= R; ties go to fewer registers.
    template <typename Cost>
    static MontgomeryShape cheapest(int modulusBits, Cost cost) {
        const int needed = (modulusBits + 2 + LimbBits - 1) / LimbBits;
        int bestRegisters = MaxRegisters, bestLanes = Lanes;
        for (int registers = MaxRegisters; registers >= MinRegisters; --registers) {
            int lanes = (needed + registers - 1) / registers;
            if (lanes <= Lanes && cost(registers, lanes) <= cost(bestRegisters, bestLanes)) {
                bestRegisters = registers;
                bestLanes = lanes;
            }
        }
        return {bestRegisters * bestLanes, bestRegisters * Lanes, 0};
    }
};

}  // namespace

const MontgomeryKernel& ifmaMontgomeryKernel() {
    static const IfmaKernel kernel;
    return kernel;
}
