// The kernel for x86-64 CPUs with BMI2 and ADX (mulx, adcx, adox): 64-bit
// limbs, coarsely integrated operand scanning (CIOS, Koc et al. 1996) as the
// portable kernel, with each row of products in assembly: the low and the
// high halves of a row's products go up two independent carry chains (the
// carry and the overflow flag), which the CPU runs side by side, and every
// limb count up to 64 gets its own fully unrolled rows.
//
// Squarings from 16 limbs up have a product of their own.
//
// Moduli up to 4096 bits: the key sizes, their primes and the CRT halves.
// Nothing branches on the values: the rows run the same for every operand,
// and the final subtraction is masked (subtractIfAtLeast).
// Compiled for BMI2 and ADX through target attributes only; it is called only
// after a run-time check of the CPU, so the default build runs everywhere.

#include <cpuid.h>
#include <immintrin.h>

#include <array>
#include <cstring>
#include <utility>

#include "rsa/montgomery/montgomery_word_kernel.h"

namespace {

#define ADX_TARGET __attribute__((target("bmi2,adx")))
#define ADX_INLINE __attribute__((target("bmi2,adx"), always_inline)) inline

// The columns of a row, t[0..n] += x[0..n-1] * y for n = %[n] words and
// y in rdx, in two carry chains: adcx adds the low halves of the column
// products (carry flag), adox the high halves one word up (overflow flag).
// Each word of t is loaded once and stored %[down] bytes lower; mov leaves
// both flags alone. At the end r11 is t[n] with the last high half added,
// whose carry is in OF; CF still belongs to t[n].
#define ADX_ROW_COLUMNS                                    \
    "xorl %%r8d, %%r8d\n\t" /* clears CF and OF */        \
    "movq (%[t]), %%r11\n\t"                               \
    ".set tessarinColumn, 0\n\t"                           \
    ".rept %c[n]\n\t"                                      \
    "movq 8*(tessarinColumn+1)(%[t]), %%r10\n\t"           \
    "mulx 8*tessarinColumn(%[x]), %%r8, %%r9\n\t"          \
    "adcx %%r8, %%r11\n\t"                                 \
    "adox %%r9, %%r10\n\t"                                 \
    "movq %%r11, 8*tessarinColumn-%c[down](%[t])\n\t"      \
    "movq %%r10, %%r11\n\t"                                \
    ".set tessarinColumn, tessarinColumn+1\n\t"            \
    ".endr\n\t"

// One row of the product, t[0..n+1] += x[0..n-1] * y, for n = N words. With
// `shift`, each word is stored one place down (t[j] at t[j - 1]; t[-1] must
// exist and gets the dropped low word), which divides the sum by 2^64 on the
// way.
template <int N, bool Shift>
ADX_INLINE void addRow(uint64_t* t, const uint64_t* x, uint64_t y) {
    constexpr int down = Shift ? 8 : 0;
    asm volatile(
        ADX_ROW_COLUMNS
        // OF belongs to t[n + 1].
        "movl $0, %%r8d\n\t"
        "adcx %%r8, %%r11\n\t"
        "movq %c[top](%[t]), %%r10\n\t"
        "adox %%r8, %%r10\n\t"
        "adcx %%r8, %%r10\n\t"
        "movq %%r11, %c[n8]-%c[down](%[t])\n\t"
        "movq %%r10, %c[top]-%c[down](%[t])\n\t"
        :
        : [t] "r"(t), [x] "r"(x), "d"(y), [n] "i"(N), [n8] "i"(8 * N), [top] "i"(8 * (N + 1)),
          [down] "i"(down)
        : "r8", "r9", "r10", "r11", "cc", "memory");
}

// After word i the sum t (n + 1 words) is (a * b[0..i] + q * m) / 2^(64(i+1))
// for some q, below 2m when b < m and a < R (as in the portable kernel); one
// subtraction at the end reduces it below m. The scratch holds t[-1..n+1].
template <int N>
ADX_TARGET void multiplyFixed(uint64_t* r, const uint64_t* a, const uint64_t* b, const uint64_t* m,
                              uint64_t inverse, uint64_t* scratch) {
    uint64_t* t = scratch + 1;
    std::memset(t, 0, sizeof(uint64_t) * (N + 2));
    for (int i = 0; i < N; ++i) {
        addRow<N, false>(t, a, b[i]);
        addRow<N, true>(t, m, t[0] * inverse);
        t[N + 1] = 0;
    }
    subtractIfAtLeast(r, t, m, N);
}

// t[0..n] += x[0..n-1] * y + carry * 2^(64n), for n = N words; returns what
// carries out of t[n] (at most 3).
template <int N>
ADX_INLINE uint64_t addRowWithCarry(uint64_t* t, const uint64_t* x, uint64_t y, uint64_t carry) {
    uint64_t out;
    asm volatile(
        ADX_ROW_COLUMNS
        // out = OF + the carries out of t[n] when CF and then carry go in.
        "movl $0, %%r8d\n\t"
        "movl $0, %k[out]\n\t"
        "adox %%r8, %[out]\n\t"
        "adcx %%r8, %%r11\n\t"
        "adcx %%r8, %[out]\n\t"
        "addq %[carry], %%r11\n\t"
        "adcq $0, %[out]\n\t"
        "movq %%r11, %c[n8](%[t])\n\t"
        : [out] "=&r"(out)
        : [t] "r"(t), [x] "r"(x), "d"(y), [carry] "r"(carry), [n] "i"(N), [n8] "i"(8 * N), [down] "i"(0)
        : "r8", "r9", "r10", "r11", "cc", "memory");
    return out;
}

// t[0..n+1] += x[0..n-1] * y for n = N, called through a table by row length.
template <int N>
ADX_TARGET void addRowOfLength(uint64_t* t, const uint64_t* x, uint64_t y) {
    addRow<N, false>(t, x, y);
}

using RowFunction = void (*)(uint64_t*, const uint64_t*, uint64_t);

constexpr int MaxLimbs = 64;  // 4096 bits

template <std::size_t... I>
constexpr std::array<RowFunction, sizeof...(I)> rowTable(std::index_sequence<I...>) {
    return {&addRowOfLength<static_cast<int>(I) + 1>...};
}

// addRowOfLength<n> at index n - 1.
constexpr std::array<RowFunction, MaxLimbs> rowBySize = rowTable(std::make_index_sequence<MaxLimbs>());

// t = 2t + the squares a[i]^2 at words 2i, over 2n words; t holds the sum of
// the products a[i] a[j], i < j, so the result, a^2, fits.
ADX_INLINE void doubleAndAddSquares(uint64_t* t, const uint64_t* a, int n) {
    unsigned char carry = 0;
    uint64_t shiftedOut = 0;
    for (int i = 0; i < n; ++i) {
        unsigned long long high, low = _mulx_u64(a[i], a[i], &high), sum;
        const uint64_t t0 = t[2 * i], t1 = t[2 * i + 1];
        carry = _addcarryx_u64(carry, (t0 << 1) | shiftedOut, low, &sum);
        t[2 * i] = sum;
        carry = _addcarryx_u64(carry, (t1 << 1) | (t0 >> 63), high, &sum);
        t[2 * i + 1] = sum;
        shiftedOut = t1 >> 63;
    }
}

// a^2 / 2^(64n) mod m for a < m: the square in full (each product a[i] a[j],
// i < j, once, then doubled, with the squares a[i]^2 added), then reduced
// word by word, t = (a^2 + q m) / 2^(64n) < 2m; one subtraction brings it
// below m. About 1.5 n^2 word products instead of 2 n^2. The scratch holds t
// (2n + 1 words).
template <int N>
ADX_TARGET void squareFixed(uint64_t* r, const uint64_t* a, const uint64_t* m, uint64_t inverse,
                            uint64_t* scratch) {
    uint64_t* t = scratch;
    std::memset(t, 0, sizeof(uint64_t) * (2 * N + 1));
    for (int i = 0; i + 1 < N; ++i) rowBySize[N - 2 - i](t + 2 * i + 1, a + i + 1, a[i]);
    doubleAndAddSquares(t, a, N);
    uint64_t carry = 0;
    for (int i = 0; i < N; ++i) carry = addRowWithCarry<N>(t + i, m, t[i] * inverse, carry);
    t[2 * N] = carry;
    subtractIfAtLeast(r, t + N, m, N);
}

using MultiplyFunction = void (*)(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t,
                                  uint64_t*);
using SquareFunction = void (*)(uint64_t*, const uint64_t*, const uint64_t*, uint64_t, uint64_t*);

template <std::size_t... I>
constexpr std::array<MultiplyFunction, sizeof...(I)> multiplyTable(std::index_sequence<I...>) {
    return {&multiplyFixed<static_cast<int>(I) + 1>...};
}

// multiplyFixed<n> at index n - 1.
constexpr std::array<MultiplyFunction, MaxLimbs> multiplyBySize = multiplyTable(std::make_index_sequence<MaxLimbs>());

// Below 16 limbs the rows of a square are too short for the products it
// saves to pay for its extra pass (measured on Zen 5: 1.2 times a product's
// time at 8 limbs, 0.93 at 16, 0.8-0.9 at 24 and 32).
constexpr int MinSquareLimbs = 16;

template <std::size_t... I>
constexpr std::array<SquareFunction, sizeof...(I)> squareTable(std::index_sequence<I...>) {
    return {&squareFixed<static_cast<int>(I) + MinSquareLimbs>...};
}

// squareFixed<n> at index n - MinSquareLimbs.
constexpr std::array<SquareFunction, MaxLimbs - MinSquareLimbs + 1> squareBySize =
    squareTable(std::make_index_sequence<MaxLimbs - MinSquareLimbs + 1>());

class AdxKernel final : public WordMontgomeryKernel {
public:
    const char* name() const override { return "adx"; }
    bool runsOnThisCpu() const override {
        // Leaf 7 of cpuid directly: clang 14 knows no "adx" for
        // __builtin_cpu_supports.
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
        return (ebx & bit_BMI2) != 0 && (ebx & bit_ADX) != 0;
    }
    int maxModulusBits() const override { return 64 * MaxLimbs; }

    void multiply(uint64_t* r, const uint64_t* a, const uint64_t* b, const MontgomeryModulus& m,
                  uint64_t* scratch) const override {
        multiplyBySize[m.shape.limbs - 1](r, a, b, m.stored, m.inverse, scratch);
    }

    void square(uint64_t* r, const uint64_t* a, const MontgomeryModulus& m, uint64_t* scratch) const override {
        if (m.shape.limbs < MinSquareLimbs) multiply(r, a, a, m, scratch);
        else squareBySize[m.shape.limbs - MinSquareLimbs](r, a, m.stored, m.inverse, scratch);
    }

private:
    // A product's t[-1 .. n+1], a square's 2n + 1 words.
    int scratchWords(int limbs) const override { return 2 * limbs + 2; }
};

}  // namespace

const MontgomeryKernel& adxMontgomeryKernel() {
    static const AdxKernel kernel;
    return kernel;
}
