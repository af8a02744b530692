// Modular exponentiation, powMod and the literal reference it must match:
// hand-checked cases, the exponent 0, and GMP as the oracle at every modulus
// size the engine uses. The seed is printed with every failure.

#include <gtest/gtest.h>

#include <string>

#include "rsa/pow_mod.h"
#include "testing/gmp_support.h"
#include "tests/support/fault_injection.h"

namespace {

constexpr unsigned long long PowModSeed = 20260313;

using PowModFunction = BigNum (*)(const BigNum&, const BigNum&, const BigNum&);

class PowMod : public ::testing::TestWithParam<PowModFunction> {
protected:
    BigNum powMod(const BigNum& x, const BigNum& y, const BigNum& m) { return GetParam()(x, y, m); }
};

// The object set up once per modulus, called with a workspace of its own.
BigNum throughPowerMod(const BigNum& x, const BigNum& y, const BigNum& m) {
    PowerMod::Workspace workspace;
    return PowerMod(m)(x, y, workspace);
}

std::string pathName(const ::testing::TestParamInfo<PowModFunction>& info) {
    if (info.param == &::powMod) return "powMod";
    if (info.param == &::powModReference) return "powModReference";
    return "PowerMod";
}

INSTANTIATE_TEST_SUITE_P(Paths, PowMod, ::testing::Values(&::powMod, &::powModReference, &throughPowerMod),
                         pathName);

TEST_P(PowMod, HandCheckedCases) {
    BigNum r = powMod(BigNum(4), BigNum(13), BigNum(497));
    EXPECT_EQ(toMpz(r), 445);
    EXPECT_EQ(r.reLen, 4);
    EXPECT_EQ(r.isComplex, 0);
    EXPECT_EQ(toMpz(powMod(BigNum(123456), BigNum(1), BigNum(1000))), 456);
    EXPECT_EQ(toMpz(powMod(BigNum(77), BigNum(2), BigNum(1000))), 929);
    EXPECT_EQ(toMpz(powMod(BigNum(5), BigNum(3), BigNum(1))), 0);
    EXPECT_EQ(toMpz(powMod(BigNum(0), BigNum(5), BigNum(7))), 0);
}

TEST_P(PowMod, ExponentZeroGivesOneForEveryModulus) {
    for (int modulus : {0, 1, 2, 497}) {
        for (int base : {0, 3, 1000000}) {
            BigNum r = powMod(BigNum(base), BigNum(0), BigNum(modulus));
            EXPECT_EQ(toMpz(r), 1) << base << "^0 mod " << modulus;
        }
    }
}

TEST_P(PowMod, ZeroModulusRaisesAtTheFirstReduction) {
    const aError expected{3, 8, 0};
    for (int exponent : {1, 2, 65537}) {
        aError raised{0, 0, 0};
        try {
            powMod(BigNum(5), BigNum(exponent), BigNum(0));
        } catch (const aError& e) {
            raised = e;
        }
        EXPECT_EQ(raised, expected) << exponent;
    }
}

TEST_P(PowMod, NegativeExponentCountsByItsMagnitude) {
    EXPECT_EQ(toMpz(powMod(BigNum(3), BigNum(-5), BigNum(7))), 5);
    EXPECT_EQ(toMpz(powMod(BigNum(3), BigNum("-10001"), BigNum(1000003))),
              gmpPowMod(3, 65537, 1000003));
}

// The base is not reduced beforehand: a base above the modulus, as a block
// read from bytes may be, gives the same result as its residue.
TEST_P(PowMod, BaseAboveTheModulus) {
    std::mt19937_64 rng(PowModSeed);
    mpz_class m = oddModulus(rng, 200), x = randomMagnitude(rng, 30);
    EXPECT_EQ(toMpz(powMod(fromMpz(x), BigNum(65537), fromMpz(m))), gmpPowMod(x, 65537, m));
}

// Moduli of the key sizes and of the primes of key generation, both transform
// paths (a 1536-bit modulus has 96 digits: the direct path). Few cases at the
// large sizes, which take the longest.
TEST_P(PowMod, AgreesWithGmpAtEveryModulusSize) {
    struct Size {
        int bits;
        int cases;
    };
    const Size sizes[] = {{17, 20}, {64, 20}, {256, 8}, {512, 4}, {768, 2},
                          {1024, 2}, {1536, 1}, {2048, 1}};
    std::mt19937_64 rng(PowModSeed);
    for (const Size& size : sizes) {
        for (int i = 0; i < size.cases; ++i) {
            SCOPED_TRACE("seed " + std::to_string(PowModSeed) + " bits " + std::to_string(size.bits) +
                         " case " + std::to_string(i));
            mpz_class m = size.bits == 17 ? mpz_class(randomMagnitude(rng, 1) + 2)
                                          : oddModulus(rng, size.bits);
            mpz_class x = randomMagnitude(rng, (size.bits + 15) / 16) % m;
            mpz_class y = i % 2 == 0 ? oddModulus(rng, size.bits) : mpz_class(65537);
            BigNum r = powMod(fromMpz(x), fromMpz(y), fromMpz(m));
            EXPECT_EQ(toMpz(r), gmpPowMod(x, y, m));
            EXPECT_EQ(r.reLen, roundUp4(r.reTop() + 1));
        }
    }
}

}  // namespace
