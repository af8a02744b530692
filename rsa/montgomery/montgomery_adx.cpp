// The kernel for x86-64 CPUs with BMI2 and ADX (mulx, adcx, adox): 64-bit
// limbs, coarsely integrated operand scanning (CIOS, Koc et al. 1996) as the
// portable kernel, with each row of products in assembly: the low and the
// high halves of a row's products go up two independent carry chains (the
// carry and the overflow flag), which the CPU runs side by side, and every
// limb count up to 32 gets its own fully unrolled rows.
//
// Moduli up to 2048 bits: the key sizes, their primes and the CRT halves.
// Compiled for BMI2 and ADX through target attributes only; it is called only
// after a run-time check of the CPU, so the default build runs everywhere.

#include <array>
#include <cstring>
#include <utility>

#include "rsa/montgomery/montgomery_word_kernel.h"

namespace {

#define ADX_TARGET __attribute__((target("bmi2,adx")))
#define ADX_INLINE __attribute__((target("bmi2,adx"), always_inline)) inline

// One row of the product, t[0..n+1] += x[0..n-1] * y, for n = N words, in
// two carry chains: adcx adds the low halves of the column products (carry
// flag), adox the high halves one word up (overflow flag). Each word of t is
// loaded once and stored once; mov leaves both flags alone. With `shift`, each
// word is stored one place down (t[j] at t[j - 1]; t[-1] must exist and gets
// the dropped low word), which divides the sum by 2^64 on the way.
template <int N, bool Shift>
ADX_INLINE void addRow(uint64_t* t, const uint64_t* x, uint64_t y) {
    constexpr int down = Shift ? 8 : 0;
    asm volatile(
        "xorl %%r8d, %%r8d\n\t"  // clears CF and OF
        "movq (%[t]), %%r11\n\t"
        ".set tessarinColumn, 0\n\t"
        ".rept %c[n]\n\t"
        "movq 8*(tessarinColumn+1)(%[t]), %%r10\n\t"
        "mulx 8*tessarinColumn(%[x]), %%r8, %%r9\n\t"
        "adcx %%r8, %%r11\n\t"
        "adox %%r9, %%r10\n\t"
        "movq %%r11, 8*tessarinColumn-%c[down](%[t])\n\t"
        "movq %%r10, %%r11\n\t"
        ".set tessarinColumn, tessarinColumn+1\n\t"
        ".endr\n\t"
        // r11 is t[n] with the last high half added; CF belongs to t[n], OF to t[n + 1].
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

using MultiplyFunction = void (*)(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t,
                                  uint64_t*);

constexpr int MaxLimbs = 32;  // 2048 bits

template <std::size_t... I>
constexpr std::array<MultiplyFunction, sizeof...(I)> multiplyTable(std::index_sequence<I...>) {
    return {&multiplyFixed<static_cast<int>(I) + 1>...};
}

// multiplyFixed<n> at index n - 1.
constexpr std::array<MultiplyFunction, MaxLimbs> multiplyBySize = multiplyTable(std::make_index_sequence<MaxLimbs>());

class AdxKernel final : public WordMontgomeryKernel {
public:
    const char* name() const override { return "adx"; }
    bool runsOnThisCpu() const override {
        __builtin_cpu_init();
        return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("adx");
    }
    int maxModulusBits() const override { return 64 * MaxLimbs; }

    void multiply(uint64_t* r, const uint64_t* a, const uint64_t* b, const MontgomeryModulus& m,
                  uint64_t* scratch) const override {
        multiplyBySize[m.shape.limbs - 1](r, a, b, m.stored, m.inverse, scratch);
    }

private:
    int extraScratchWords() const override { return 3; }  // t[-1 .. n+1]
};

}  // namespace

const MontgomeryKernel& adxMontgomeryKernel() {
    static const AdxKernel kernel;
    return kernel;
}
