// Fuzz target: a differential test of the arithmetic against GMP. The input
// chooses one operation and its operands (signs, complex parts, allocated
// lengths that need not be rounded or trimmed, up to 2048 bits); the result
// must be GMP's, and the operands must be left as they were.

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bignum/bignum.h"
#include "fft/fft_product.h"
#include "rsa/division.h"
#include "rsa/number_theory.h"
#include "rsa/pow_mod.h"
#include "testing/gmp_support.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/number_form.h"

namespace {

constexpr int MaxDigits = 128;  // 2048 bits

// A number read from the input: up to maxDigits real digits in an allocation
// of exactly their count plus up to 3 spare zero digits (the words
// constructor does not round), a sign, and with allowComplex possibly an
// imaginary part of up to maxDigits / 4 digits with its own sign.
BigNum operand(FuzzInput& in, int maxDigits, bool allowComplex) {
    int flags = in.byte();
    int count = static_cast<int>(in.inRange(0, maxDigits));
    int spare = (flags >> 4) & 3;
    std::vector<uint16_t> words(static_cast<std::size_t>(count + spare), 0);
    for (int i = 0; i < count; ++i) words[static_cast<std::size_t>(i)] = in.word();
    BigNum x(words.data(), count + spare);
    if (allowComplex && (flags & 2)) {
        int imCount = static_cast<int>(in.inRange(0, maxDigits / 4));
        BigNum complex(count + spare, 0, imCount, 0);
        for (int i = 0; i < count + spare; ++i) complex.re[i] = words[static_cast<std::size_t>(i)];
        for (int i = 0; i < imCount; ++i) complex.im[i] = in.word();
        complex.imSign = flags & 4 ? -1 : 1;
        x = complex;
    }
    x.reSign = flags & 1 ? -1 : 1;
    return x;
}

// Everything about a number that an operation must not change.
struct Snapshot {
    explicit Snapshot(const BigNum& x)
        : re(toMpz(x)), im(imagToMpz(x)), reLen(x.reLen), imLen(x.imLen), isComplex(x.isComplex) {}
    bool matches(const BigNum& x) const {
        return toMpz(x) == re && imagToMpz(x) == im && x.reLen == reLen && x.imLen == imLen &&
               x.isComplex == isComplex;
    }
    mpz_class re, im;
    int reLen, imLen, isComplex;
};

void checkValue(const BigNum& x, const mpz_class& re, const mpz_class& im) {
    FUZZ_CHECK(hasFinishedDigits(x));
    FUZZ_CHECK(toMpz(x) == re);
    FUZZ_CHECK(imagToMpz(x) == im);
}

enum Operation {
    Sum, Difference, Product, TransformProduct, Quotient, Remainder, ShiftLeft, ShiftRight,
    Comparisons, PowMod, InPlace, NumberTheory, OperationCount
};

void checkSumOrDifference(const BigNum& a, const BigNum& b, bool sum) {
    BigNum r = sum ? a + b : a - b;
    mpz_class re = sum ? mpz_class(toMpz(a) + toMpz(b)) : mpz_class(toMpz(a) - toMpz(b));
    mpz_class im = sum ? mpz_class(imagToMpz(a) + imagToMpz(b)) : mpz_class(imagToMpz(a) - imagToMpz(b));
    checkValue(r, re, im);
    FUZZ_CHECK(r.isComplex == (a.isComplex || b.isComplex ? 1 : 0));
    FUZZ_CHECK(r.reLen == roundUp4(r.reTop() + 1));
}

void checkProduct(const BigNum& a, const BigNum& b) {
    BigNum r = a * b;
    mpz_class ar = toMpz(a), ai = imagToMpz(a), br = toMpz(b), bi = imagToMpz(b);
    checkValue(r, ar * br - ai * bi, ar * bi + ai * br);
}

// Plain operands only: the fast transform reads imaginary digits, the direct
// one ignores them. Both paths must give the same digits.
void checkTransformProduct(BigNum a, BigNum b) {
    a.isComplex = b.isComplex = 0;
    for (BigNum* x : {&a, &b}) {
        for (int i = 0; i < x->imLen; ++i) x->im[i] = 0;
    }
    mpz_class expected = abs(toMpz(a)) * abs(toMpz(b));
    BigNum fast = fftProduct(a, b);
    FUZZ_CHECK(isNormalizedPlain(fast));
    FUZZ_CHECK(toMpz(fast) == expected);
    BigNum direct = dftProduct(a, b);
    FUZZ_CHECK(isNormalizedPlain(direct));
    FUZZ_CHECK(toMpz(direct) == expected);
    BigNum square = fftProduct(a, a);
    FUZZ_CHECK(toMpz(square) == abs(toMpz(a)) * abs(toMpz(a)));
}

void checkDivision(const BigNum& a, const BigNum& m, bool quotient) {
    if (isZero(m)) {
        try {
            BigNum r = quotient ? a / m : a % m;
            FUZZ_CHECK(!"division by zero returned");
        } catch (const aError& e) {
            FUZZ_CHECK(e.kind == 3 && e.origin == 8 && e.bytes == 0);
        }
        return;
    }
    mpz_class ua = abs(toMpz(a)), um = abs(toMpz(m));
    if (quotient) {
        BigNum q = a / m;
        FUZZ_CHECK(isNormalizedPlain(q));
        FUZZ_CHECK(toMpz(q) == ua / um);
        return;
    }
    BigNum r = a % m;
    if (ua < um) {
        // A dividend below the divisor comes back as it was.
        checkValue(r, toMpz(a), imagToMpz(a));
        return;
    }
    FUZZ_CHECK(isNormalizedPlain(r));
    FUZZ_CHECK(toMpz(r) == ua % um);
}

// Shifts move the real magnitude and keep the sign and the imaginary part,
// except that shifting right past every allocated digit gives the plain 0.
void checkShift(const BigNum& x, int n, bool left) {
    BigNum r = left ? x << n : x >> n;
    long bits = left ? n : -static_cast<long>(n);  // net left shift
    mpz_class magnitude = abs(toMpz(x));
    mpz_class expected = bits >= 0 ? mpz_class(magnitude << static_cast<unsigned long>(bits))
                                   : mpz_class(magnitude >> static_cast<unsigned long>(-bits));
    FUZZ_CHECK(hasFinishedDigits(r));
    FUZZ_CHECK(abs(toMpz(r)) == expected);
    if (bits < 0 && -bits >= 16L * x.reLen) {
        FUZZ_CHECK(r.isComplex == 0 && r.reSign == 1 && imagToMpz(r) == 0);
        return;
    }
    FUZZ_CHECK(r.reSign == x.reSign);
    FUZZ_CHECK(imagToMpz(r) == imagToMpz(x));
}

void checkComparisons(const BigNum& a, const BigNum& b) {
    int order = cmp(abs(toMpz(a)), abs(toMpz(b)));
    bool same = order == 0 && abs(imagToMpz(a)) == abs(imagToMpz(b));
    FUZZ_CHECK((a == b) == same);
    FUZZ_CHECK((a != b) == !same);
    FUZZ_CHECK((a < b) == (order < 0));
    FUZZ_CHECK((a <= b) == (order <= 0));
    FUZZ_CHECK((a > b) == (order > 0));
    FUZZ_CHECK((a >= b) == (order >= 0));
}

void checkPowMod(const BigNum& x, const BigNum& y, const BigNum& m) {
    mpz_class ux = abs(toMpz(x)), uy = abs(toMpz(y)), um = abs(toMpz(m));
    if (uy != 0 && um == 0) {
        try {
            BigNum r = powMod(x, y, m);
            FUZZ_CHECK(!"a zero modulus returned");
        } catch (const aError& e) {
            FUZZ_CHECK(e.kind == 3 && e.origin == 8 && e.bytes == 0);
        }
        return;
    }
    BigNum r = powMod(x, y, m);
    FUZZ_CHECK(isNormalizedPlain(r));
    mpz_class expected = 1;
    if (uy != 0) mpz_powm(expected.get_mpz_t(), ux.get_mpz_t(), uy.get_mpz_t(), um.get_mpz_t());
    FUZZ_CHECK(toMpz(r) == expected);
}

// The in-place forms equal their free operators, also with the target as the
// operand.
void checkInPlace(const BigNum& a, const BigNum& b, int form, int n) {
    BigNum x(a);
    BigNum& self = x;  // the target as its own operand
    BigNum expected;
    switch (form) {
        case 0: expected = a + b; x += b; break;
        case 1: expected = a - b; x -= b; break;
        case 2: expected = a + a; x += self; break;
        case 3: expected = a - a; x -= self; break;
        case 4: expected = a + BigNum(1); FUZZ_CHECK(Snapshot(a).matches(x++)); break;
        case 5: expected = a - BigNum(1); FUZZ_CHECK(Snapshot(a).matches(x--)); break;
        case 6: expected = a << n; x <<= n; break;
        default: expected = a >> n; x >>= n; break;
    }
    FUZZ_CHECK(Snapshot(expected).matches(x));
}

// gcd, lcm and invMod on magnitudes.
void checkNumberTheory(BigNum a, BigNum b) {
    a.reSign = b.reSign = 1;
    mpz_class ua = toMpz(a), ub = toMpz(b);
    BigNum g = gcd(a, b);
    mpz_class expected;
    mpz_gcd(expected.get_mpz_t(), ua.get_mpz_t(), ub.get_mpz_t());
    FUZZ_CHECK(toMpz(g) == expected);
    if (ua == 0 || ub == 0) return;
    mpz_class l;
    mpz_lcm(l.get_mpz_t(), ua.get_mpz_t(), ub.get_mpz_t());
    FUZZ_CHECK(toMpz(lcm(a, b)) == l);
    BigNum inverse = invMod(a, b);
    FUZZ_CHECK(hasFinishedDigits(inverse));
    if (expected != 1) {
        FUZZ_CHECK(isZero(inverse));
    } else {
        FUZZ_CHECK((toMpz(inverse) * ua - 1) % ub == 0);
    }
}

void run(FuzzInput& in) {
    int operation = in.byte() % OperationCount;
    switch (operation) {
        case Sum:
        case Difference:
        case Product:
        case Comparisons:
        case InPlace: {
            BigNum a = operand(in, MaxDigits, true), b = operand(in, MaxDigits, true);
            Snapshot sa(a), sb(b);
            if (operation == Sum || operation == Difference) checkSumOrDifference(a, b, operation == Sum);
            if (operation == Product) checkProduct(a, b);
            if (operation == Comparisons) checkComparisons(a, b);
            if (operation == InPlace) checkInPlace(a, b, in.byte() % 8, static_cast<int>(in.inRange(-600, 600)));
            FUZZ_CHECK(sa.matches(a) && sb.matches(b));
            break;
        }
        case TransformProduct: {
            BigNum a = operand(in, MaxDigits, false), b = operand(in, MaxDigits, false);
            checkTransformProduct(a, b);
            break;
        }
        case Quotient:
        case Remainder: {
            BigNum a = operand(in, MaxDigits, true), m = operand(in, MaxDigits, true);
            Snapshot sa(a), sm(m);
            checkDivision(a, m, operation == Quotient);
            FUZZ_CHECK(sa.matches(a) && sm.matches(m));
            break;
        }
        case ShiftLeft:
        case ShiftRight: {
            BigNum x = operand(in, MaxDigits, true);
            Snapshot sx(x);
            checkShift(x, static_cast<int>(in.inRange(-2100, 2100)), operation == ShiftLeft);
            FUZZ_CHECK(sx.matches(x));
            break;
        }
        case PowMod: {
            // Odd moduli take the Montgomery path and may be long; the literal
            // path (even moduli) costs a long division per step and stays short.
            BigNum m = operand(in, MaxDigits, true);
            bool fast = m.reLen > 0 && static_cast<long>(m.re[0]) % 2 == 1 && in.byte() % 2 == 0;
            BigNum x = operand(in, fast ? MaxDigits : 16, true);
            BigNum y = operand(in, fast ? 32 : 4, true);
            if (!fast && m.reTop() >= 16) m.resize(16, m.imLen);
            Snapshot sx(x), sy(y), sm(m);
            checkPowMod(x, y, m);
            FUZZ_CHECK(sx.matches(x) && sy.matches(y) && sm.matches(m));
            break;
        }
        default: {
            // The binary algorithms take a few operations per bit: 192 bits
            // keep an input quick.
            BigNum a = operand(in, 12, false), b = operand(in, 12, false);
            checkNumberTheory(a, b);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    try {
        run(in);
    } catch (const aError& e) {
        std::fprintf(stderr, "aError {%d, %d, %d} escaped\n", e.kind, e.origin, e.bytes);
        FUZZ_CHECK(!"unexpected aError");
    }
    return 0;
}
