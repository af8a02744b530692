// The kernel for x86-64 CPUs with BMI2 and ADX (mulx, adcx, adox): 64-bit
// limbs; the low and the high halves of each row's products go up two
// independent carry chains (the carry and the overflow flag), which the CPU
// runs side by side.
//
// Limb counts that are multiples of 8 from 16 up (the primes of 2048-, 3072-
// and 4096-bit keys and those moduli themselves) take products and squares
// by strips (separated operand scanning): the whole product, or a square's
// products a[i] a[j] once, doubled, with 8 words of one operand at a time
// against the other and the column sums in registers; then the reduction
// 8 quotient words at a time in the same way (about 1.35 cycles per word
// product on Zen 5). Every other count up to 64 takes coarsely integrated
// operand scanning (CIOS, Koc et al. 1996) as the portable kernel, with each
// row fully unrolled in assembly and t in memory (about 1.8), and squarings
// from 16 limbs up a product of their own.
//
// Moduli up to 4096 bits: the key sizes, their primes and the CRT halves.
// Nothing branches on the values and no address depends on them: every step
// runs the same for every operand, carries go through the flags and into
// the next words whatever their values, and the final subtraction is masked
// (subtractIfAtLeastFixed). Compiled for BMI2 and ADX through target
// attributes only; it is called only after a run-time check of the CPU, so
// the default build runs everywhere.

#include <cpuid.h>
#include <immintrin.h>

#include <array>
#include <cstring>
#include <utility>

#include "rsa/montgomery/montgomery_word_kernel.h"

namespace {

#define ADX_TARGET __attribute__((target("bmi2,adx")))
#define ADX_INLINE __attribute__((target("bmi2,adx"), always_inline)) inline

// r = t - m when t (n + 1 words for n = N, t[n] at most 1) is at least m,
// else t, as subtractIfAtLeast does (one pass subtracts, the borrow and
// t[n] make a mask, a second pass picks by it) in the kernel's own
// unrolled assembly. r must not alias t.
template <int N>
ADX_INLINE void subtractIfAtLeastFixed(uint64_t* r, const uint64_t* t, const uint64_t* m) {
    asm volatile(
        "movq 0(%[t]), %%rax\n\t"
        "subq 0(%[m]), %%rax\n\t"
        "movq %%rax, 0(%[r])\n\t"
        ".set tessarinWord, 8\n\t"
        ".rept %c[n] - 1\n\t"
        "movq tessarinWord(%[t]), %%rax\n\t"
        "sbbq tessarinWord(%[m]), %%rax\n\t"
        "movq %%rax, tessarinWord(%[r])\n\t"
        ".set tessarinWord, tessarinWord+8\n\t"
        ".endr\n\t"
        // t[n] - borrow: 0 when t >= m (t[n] = 1 always borrows), else all ones.
        "movq %c[top](%[t]), %%rax\n\t"
        "sbbq $0, %%rax\n\t"
        ".set tessarinWord, 0\n\t"
        ".rept %c[n]\n\t"
        "movq tessarinWord(%[r]), %%rdx\n\t"
        "movq tessarinWord(%[t]), %%rcx\n\t"
        "xorq %%rdx, %%rcx\n\t"
        "andq %%rax, %%rcx\n\t"
        "xorq %%rcx, %%rdx\n\t"
        "movq %%rdx, tessarinWord(%[r])\n\t"
        ".set tessarinWord, tessarinWord+8\n\t"
        ".endr\n\t"
        :
        : [r] "r"(r), [t] "r"(t), [m] "r"(m), [n] "i"(N), [top] "i"(8 * N)
        : "rax", "rcx", "rdx", "cc", "memory");
}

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
    subtractIfAtLeastFixed<N>(r, t, m);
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

// t = 2t + the squares a[i]^2 at words 2i, over 2n words for n = N; t
// holds the sum of the products a[i] a[j], i < j, so the result, a^2, fits.
// Each word doubles itself on the carry chain and takes its half of a
// square on the overflow chain.
template <int N>
ADX_INLINE void doubleAndAddSquares(uint64_t* t, const uint64_t* a) {
    asm volatile(
        "xorl %%eax, %%eax\n\t"
        ".set tessarinWord, 0\n\t"
        ".rept %c[n]\n\t"
        "movq tessarinWord(%[a]), %%rdx\n\t"
        "mulx %%rdx, %%rax, %%rcx\n\t"
        "movq 2*tessarinWord(%[t]), %%r8\n\t"
        "movq 2*tessarinWord+8(%[t]), %%r9\n\t"
        "adcx %%r8, %%r8\n\t"
        "adcx %%r9, %%r9\n\t"
        "adox %%rax, %%r8\n\t"
        "adox %%rcx, %%r9\n\t"
        "movq %%r8, 2*tessarinWord(%[t])\n\t"
        "movq %%r9, 2*tessarinWord+8(%[t])\n\t"
        ".set tessarinWord, tessarinWord+8\n\t"
        ".endr\n\t"
        :
        : [t] "r"(t), [a] "r"(a), [n] "i"(N)
        : "rax", "rcx", "rdx", "r8", "r9", "cc", "memory");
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
    doubleAndAddSquares<N>(t, a);
    uint64_t carry = 0;
    for (int i = 0; i < N; ++i) carry = addRowWithCarry<N>(t + i, m, t[i] * inverse, carry);
    t[2 * N] = carry;
    subtractIfAtLeastFixed<N>(r, t + N, m);
}

// Strips: a block of 8 words of one operand times all words of the other,
// row by row (one word of the other operand per row), with the 8 column sums
// and the next one held in registers as a window that slides one word per
// row; the lowest word leaves the window, final, each row, and the window's
// 9 registers rotate by one name each row (the assembler picks the names).
// Only the rows' multiplier and the finished words go through memory, which
// takes the product from about 1.8 to about 1.35 cycles per word product on
// Zen 5.
asm(R"(
# One row: the window \w0..\w7 += A[0..7] (at \a) * rdx, the low halves up
# the carry chain, the high halves one word up the overflow chain; \f, free
# on entry, ends as the window's new top word (which cannot overflow: see
# the strip functions). With \add, the chain of high halves starts with the
# word at rcx + tessarinRow, added to \w0.
.macro tessarinStripRow a,add,w0,w1,w2,w3,w4,w5,w6,w7,f
    xorl %eax, %eax
.if \add
    adox tessarinRow(%rcx), \w0
.endif
    mulx 0(\a), %rax, \f
    adcx %rax, \w0
    adox \f, \w1
    mulx 8(\a), %rax, \f
    adcx %rax, \w1
    adox \f, \w2
    mulx 16(\a), %rax, \f
    adcx %rax, \w2
    adox \f, \w3
    mulx 24(\a), %rax, \f
    adcx %rax, \w3
    adox \f, \w4
    mulx 32(\a), %rax, \f
    adcx %rax, \w4
    adox \f, \w5
    mulx 40(\a), %rax, \f
    adcx %rax, \w5
    adox \f, \w6
    mulx 48(\a), %rax, \f
    adcx %rax, \w6
    adox \f, \w7
    mulx 56(\a), %rax, \f
    adcx %rax, \w7
    movl $0, %eax
    adox %rax, \f
    adcx %rax, \f
.endm

# One row of a square's strip within its own block: \w(i+1)..\w7 += the
# block's words i + 1 .. 7 (at rdi) * rdx, each at its place as in a full
# row; \f, free on entry, ends as the window's new top word.
.macro tessarinTriangleRow i,w0,w1,w2,w3,w4,w5,w6,w7,f
    xorl %eax, %eax
.if \i < 1
    mulx 8(%rdi), %rax, \f
    adcx %rax, \w1
    adox \f, \w2
.endif
.if \i < 2
    mulx 16(%rdi), %rax, \f
    adcx %rax, \w2
    adox \f, \w3
.endif
.if \i < 3
    mulx 24(%rdi), %rax, \f
    adcx %rax, \w3
    adox \f, \w4
.endif
.if \i < 4
    mulx 32(%rdi), %rax, \f
    adcx %rax, \w4
    adox \f, \w5
.endif
.if \i < 5
    mulx 40(%rdi), %rax, \f
    adcx %rax, \w5
    adox \f, \w6
.endif
.if \i < 6
    mulx 48(%rdi), %rax, \f
    adcx %rax, \w6
    adox \f, \w7
.endif
.if \i < 7
    mulx 56(%rdi), %rax, \f
    adcx %rax, \w7
    movl $0, %eax
    adox %rax, \f
    adcx %rax, \f
.else
    movq $0, \f
.endif
.endm

# `op` on the window's registers as rotation state tessarinState (0..8)
# names them: state k starts from the k-th of rbx, r8 .. r15. A row moves
# the state on by one.
.macro tessarinRotated op
.if tessarinState == 0
    \op %rbx, %r8, %r9, %r10, %r11, %r12, %r13, %r14, %r15
.elseif tessarinState == 1
    \op %r8, %r9, %r10, %r11, %r12, %r13, %r14, %r15, %rbx
.elseif tessarinState == 2
    \op %r9, %r10, %r11, %r12, %r13, %r14, %r15, %rbx, %r8
.elseif tessarinState == 3
    \op %r10, %r11, %r12, %r13, %r14, %r15, %rbx, %r8, %r9
.elseif tessarinState == 4
    \op %r11, %r12, %r13, %r14, %r15, %rbx, %r8, %r9, %r10
.elseif tessarinState == 5
    \op %r12, %r13, %r14, %r15, %rbx, %r8, %r9, %r10, %r11
.elseif tessarinState == 6
    \op %r13, %r14, %r15, %rbx, %r8, %r9, %r10, %r11, %r12
.elseif tessarinState == 7
    \op %r14, %r15, %rbx, %r8, %r9, %r10, %r11, %r12, %r13
.else
    \op %r15, %rbx, %r8, %r9, %r10, %r11, %r12, %r13, %r14
.endif
.set tessarinState, (tessarinState + 1) % 9
.endm

# Row tessarinRow / 8 of a strip: the multiplier from rsi, the block at rdi,
# the finished word to rcx (adding the word there first with tessarinAdd).
.macro tessarinStripStep w0,w1,w2,w3,w4,w5,w6,w7,f
    movq tessarinRow(%rsi), %rdx
    tessarinStripRow %rdi,tessarinAdd,\w0,\w1,\w2,\w3,\w4,\w5,\w6,\w7,\f
    movq \w0, tessarinRow(%rcx)
    .set tessarinRow, tessarinRow+8
.endm

# Row tessarinRow / 8 of a square's strip: rows 0..7 within the block, the
# rest full rows as in a strip.
.macro tessarinSquareStep w0,w1,w2,w3,w4,w5,w6,w7,f
    movq tessarinRow(%rsi), %rdx
.if tessarinRow < 64
    tessarinTriangleRow (tessarinRow/8),\w0,\w1,\w2,\w3,\w4,\w5,\w6,\w7,\f
.else
    tessarinStripRow %rdi,tessarinAdd,\w0,\w1,\w2,\w3,\w4,\w5,\w6,\w7,\f
.endif
    movq \w0, tessarinRow(%rcx)
    .set tessarinRow, tessarinRow+8
.endm

# Step tessarinRow / 8 of a reduction: q = \w0 * (-m^-1 mod 2^64) (the
# word at 64(%rdi)), stored at rdi + tessarinRow, and the window += q m[0..7]
# (at rsi), which clears \w0.
.macro tessarinQuotientStep w0,w1,w2,w3,w4,w5,w6,w7,f
    movq \w0, %rdx
    imulq 64(%rdi), %rdx
    movq %rdx, tessarinRow(%rdi)
    tessarinStripRow %rsi,0,\w0,\w1,\w2,\w3,\w4,\w5,\w6,\w7,\f
    .set tessarinRow, tessarinRow+8
.endm

# The window's 8 words to rcx + tessarinRow on.
.macro tessarinStoreWindow w0,w1,w2,w3,w4,w5,w6,w7,f
    movq \w0, tessarinRow(%rcx)
    movq \w1, tessarinRow+8(%rcx)
    movq \w2, tessarinRow+16(%rcx)
    movq \w3, tessarinRow+24(%rcx)
    movq \w4, tessarinRow+32(%rcx)
    movq \w5, tessarinRow+40(%rcx)
    movq \w6, tessarinRow+48(%rcx)
    movq \w7, tessarinRow+56(%rcx)
.endm
)");

// out[0..len+7] = a[0..7] * b[0..len-1] (+ out[0..len-1] as it was, with
// Add). Each row's window, the sum's words from the row's up, is below
// 2^512 + (2^512 - 1)(2^64 - 1) + 2^64 - 1 < 2^576, so it fits its 9 words.
template <int Len, bool Add>
ADX_INLINE void strip(uint64_t* out, const uint64_t* a, const uint64_t* b) {
    asm volatile(
        "xorl %%ebx, %%ebx\n\t"
        "xorl %%r8d, %%r8d\n\t"
        "xorl %%r9d, %%r9d\n\t"
        "xorl %%r10d, %%r10d\n\t"
        "xorl %%r11d, %%r11d\n\t"
        "xorl %%r12d, %%r12d\n\t"
        "xorl %%r13d, %%r13d\n\t"
        "xorl %%r14d, %%r14d\n\t"
        ".set tessarinRow, 0\n\t"
        ".set tessarinState, 0\n\t"
        ".set tessarinAdd, %c[add]\n\t"
        ".rept %c[len]\n\t"
        "tessarinRotated tessarinStripStep\n\t"
        ".endr\n\t"
        "tessarinRotated tessarinStoreWindow\n\t"
        :
        : "S"(b), "c"(out), "D"(a), [len] "i"(Len), [add] "i"(Add ? 1 : 0)
        : "rax", "rdx", "rbx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "cc", "memory");
}

// Eight steps of a word-by-word reduction of the sum t (at least N + 8
// words) by m (N words): the quotients q[0..7] of the steps (q[8] holds
// -m^-1 mod 2^64), and t[8 ..] += ((q[0..7] as one number) m + t[0..7])
// / 2^512, whose top 8 words, t[N ..], are written over. The quotient rows
// leave the window below 2^512 (the sum is below 2^512 + (2^512 - 1)^2), so
// the rows of m[8..] that go on from it keep the strip's bound.
template <int N>
ADX_INLINE void reduceEight(uint64_t* t, const uint64_t* m, uint64_t* q) {
    asm volatile(
        "movq 0(%%rcx), %%rbx\n\t"
        "movq 8(%%rcx), %%r8\n\t"
        "movq 16(%%rcx), %%r9\n\t"
        "movq 24(%%rcx), %%r10\n\t"
        "movq 32(%%rcx), %%r11\n\t"
        "movq 40(%%rcx), %%r12\n\t"
        "movq 48(%%rcx), %%r13\n\t"
        "movq 56(%%rcx), %%r14\n\t"
        ".set tessarinRow, 0\n\t"
        ".set tessarinState, 0\n\t"
        ".rept 8\n\t"
        "tessarinRotated tessarinQuotientStep\n\t"
        ".endr\n\t"
        // Rows of m[8..] times the quotients, on from the window.
        "leaq 64(%%rsi), %%rsi\n\t"
        "leaq 64(%%rcx), %%rcx\n\t"
        ".set tessarinRow, 0\n\t"
        ".set tessarinAdd, 1\n\t"
        ".rept %c[rows]\n\t"
        "tessarinRotated tessarinStripStep\n\t"
        ".endr\n\t"
        "tessarinRotated tessarinStoreWindow\n\t"
        : "+S"(m), "+c"(t)
        : "D"(q), [rows] "i"(N - 8)
        : "rax", "rdx", "rbx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "cc", "memory");
}

// t[0..7] += x[0..7] + carry (0 or 1); returns the carry out.
ADX_INLINE uint64_t addEight(uint64_t* t, const uint64_t* x, uint64_t carry) {
    asm volatile(
        "addq $-1, %[carry]\n\t"  // CF = carry
        ".set tessarinWord, 0\n\t"
        ".rept 8\n\t"
        "movq tessarinWord(%[t]), %%rax\n\t"
        "adcq tessarinWord(%[x]), %%rax\n\t"
        "movq %%rax, tessarinWord(%[t])\n\t"
        ".set tessarinWord, tessarinWord+8\n\t"
        ".endr\n\t"
        "movl $0, %k[carry]\n\t"
        "adcl $0, %k[carry]\n\t"
        : [carry] "+r"(carry)
        : [t] "r"(t), [x] "r"(x)
        : "rax", "cc", "memory");
    return carry;
}

// A square's strip for the block a[0..7] of a[0..len-1]: out[0..len+7] +=
// the products a[i] a[j], i < j, with i in the block (rows 0..7 take the
// pairs within the block, the rest every pair with a word above it). The
// window starts as out[0..7] and later rows add out[8..] as the strip's
// rows do (with First, from 0 and adding nothing), so the bound of the
// strip holds; out[len..] is written over.
template <int Len, bool First>
ADX_INLINE void squareStrip(uint64_t* out, const uint64_t* a) {
    asm volatile(
        ".if %c[first]\n\t"
        "xorl %%ebx, %%ebx\n\t"
        "xorl %%r8d, %%r8d\n\t"
        "xorl %%r9d, %%r9d\n\t"
        "xorl %%r10d, %%r10d\n\t"
        "xorl %%r11d, %%r11d\n\t"
        "xorl %%r12d, %%r12d\n\t"
        "xorl %%r13d, %%r13d\n\t"
        "xorl %%r14d, %%r14d\n\t"
        ".else\n\t"
        "movq 0(%%rcx), %%rbx\n\t"
        "movq 8(%%rcx), %%r8\n\t"
        "movq 16(%%rcx), %%r9\n\t"
        "movq 24(%%rcx), %%r10\n\t"
        "movq 32(%%rcx), %%r11\n\t"
        "movq 40(%%rcx), %%r12\n\t"
        "movq 48(%%rcx), %%r13\n\t"
        "movq 56(%%rcx), %%r14\n\t"
        ".endif\n\t"
        ".set tessarinRow, 0\n\t"
        ".set tessarinState, 0\n\t"
        ".set tessarinAdd, %c[add]\n\t"
        ".rept %c[len]\n\t"
        "tessarinRotated tessarinSquareStep\n\t"
        ".endr\n\t"
        "tessarinRotated tessarinStoreWindow\n\t"
        :
        : "S"(a), "c"(out), "D"(a), [len] "i"(Len), [first] "i"(First ? 1 : 0), [add] "i"(First ? 0 : 1)
        : "rax", "rdx", "rbx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "cc", "memory");
}

// Strip s of a square, s = S .. N/8 - 1: the products of block s with
// itself and the blocks above, at t[16s ..]; each strip's window starts
// from words the one before wrote (the first from 0), its later rows add
// words that one wrote, and its top words land above them.
template <int N, int S>
ADX_INLINE void squareStrips(uint64_t* t, const uint64_t* a) {
    if constexpr (S < N / 8) {
        squareStrip<N - 8 * S, S == 0>(t + 16 * S, a + 8 * S);
        squareStrips<N, S + 1>(t, a);
    }
}

// r = t / 2^(64n) mod m for the sum t (2n words, below 2^(64n) m) in the
// scratch, n = N limbs, a multiple of 8 from 16 up: 8 quotient words at a
// time, t += (those quotients) m 2^(64k), which clears t's next 8 low words;
// t ends as (t + q m) / 2^(64n) < 2m and one masked subtraction reduces it.
// The scratch holds t (2n + 1 words), the quotients and the inverse (9
// words), and 8 words that step aside. One copy serves products and squares
// (the call costs nothing beside the reduction).
template <int N>
__attribute__((noinline)) ADX_TARGET void reduceByStrips(uint64_t* r, const uint64_t* m, uint64_t inverse,
                                                         uint64_t* scratch) {
    static_assert(N % 8 == 0 && N >= 16);
    uint64_t* t = scratch;
    uint64_t* q = t + 2 * N + 1;
    uint64_t* aside = q + 9;
    q[8] = inverse;
    // The carry out of each block's top 8 words belongs to the next block's
    // first word of them, which steps aside before that block writes there.
    uint64_t carry = 0;
    for (int k = 0; k < N; k += 8) {
        uint64_t* low = t + k;
        // The top 8 words that reduceEight writes over step aside and are added back.
        std::memcpy(aside, low + N, sizeof(uint64_t) * 8);
        reduceEight<N>(low, m, q);
        carry = addEight(low + N, aside, carry);
    }
    t[2 * N] = carry;
    subtractIfAtLeastFixed<N>(r, t + N, m);
}

// a b / 2^(64n) mod m by strips: t = a b, strip s writing t[8s .. 8s + n + 7]
// (the words above it not yet written), then reduced. a < 2^(64n) and b < m
// keep t below 2^(64n) m.
template <int N>
ADX_TARGET void multiplyByStrips(uint64_t* r, const uint64_t* a, const uint64_t* b, const uint64_t* m,
                                 uint64_t inverse, uint64_t* scratch) {
    strip<N, false>(scratch, a, b);
    for (int s = 1; s < N / 8; ++s) strip<N, true>(scratch + 8 * s, a + 8 * s, b);
    reduceByStrips<N>(r, m, inverse, scratch);
}

// a^2 / 2^(64n) mod m by strips: the products a[i] a[j], i < j, once
// (squareStrips), doubled with the squares a[i]^2 added, then reduced.
// About 1.5 n^2 word products instead of 2 n^2.
template <int N>
ADX_TARGET void squareByStrips(uint64_t* r, const uint64_t* a, const uint64_t* m, uint64_t inverse,
                               uint64_t* scratch) {
    squareStrips<N, 0>(scratch, a);
    doubleAndAddSquares<N>(scratch, a);
    reduceByStrips<N>(r, m, inverse, scratch);
}

using MultiplyFunction = void (*)(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t,
                                  uint64_t*);
using SquareFunction = void (*)(uint64_t*, const uint64_t*, const uint64_t*, uint64_t, uint64_t*);

// Strips for the limb counts they take (multiples of 8 from 16), rows
// otherwise.
template <int N>
constexpr MultiplyFunction multiplyOfSize() {
    if constexpr (N % 8 == 0 && N >= 16) return &multiplyByStrips<N>;
    else return &multiplyFixed<N>;
}

template <std::size_t... I>
constexpr std::array<MultiplyFunction, sizeof...(I)> multiplyTable(std::index_sequence<I...>) {
    return {multiplyOfSize<static_cast<int>(I) + 1>()...};
}

// multiplyOfSize<n> at index n - 1.
constexpr std::array<MultiplyFunction, MaxLimbs> multiplyBySize = multiplyTable(std::make_index_sequence<MaxLimbs>());

// Below 16 limbs the rows of a square are too short for the products it
// saves to pay for its extra pass (measured on Zen 5: 1.2 times a product's
// time at 8 limbs, 0.93 at 16, 0.8-0.9 at 24 and 32).
constexpr int MinSquareLimbs = 16;

template <int N>
constexpr SquareFunction squareOfSize() {
    if constexpr (N % 8 == 0) return &squareByStrips<N>;
    else return &squareFixed<N>;
}

template <std::size_t... I>
constexpr std::array<SquareFunction, sizeof...(I)> squareTable(std::index_sequence<I...>) {
    return {squareOfSize<static_cast<int>(I) + MinSquareLimbs>()...};
}

// squareOfSize<n> at index n - MinSquareLimbs.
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
    // A product's t[-1 .. n+1], a square's 2n + 1 words, a product by
    // strips 2n + 1 words and 17 more.
    int scratchWords(int limbs) const override { return 2 * limbs + 18; }
};

}  // namespace

const MontgomeryKernel& adxMontgomeryKernel() {
    static const AdxKernel kernel;
    return kernel;
}
