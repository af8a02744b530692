// powMod's Montgomery path, with every kernel, held to the literal
// square-and-multiply (powModReference) digit for digit: the whole record, at
// every key size and at the edges. Few cases at the largest sizes, where the
// reference is slow. A kernel this CPU cannot run shows as skipped.

#include <gtest/gtest.h>

#include <string>

#include "rsa/montgomery/montgomery_params.h"
#include "rsa/pow_mod.h"
#include "testing/gmp_support.h"
#include "tests/support/pow_mod_cases.h"

namespace {

constexpr unsigned long long MontgomerySeed = 20260403;

// Every field and every allocated digit of both parts.
void expectSameRecord(const BigNum& fast, const BigNum& reference) {
    ASSERT_EQ(fast.reLen, reference.reLen);
    ASSERT_EQ(fast.imLen, reference.imLen);
    EXPECT_EQ(fast.reSign, reference.reSign);
    EXPECT_EQ(fast.imSign, reference.imSign);
    EXPECT_EQ(fast.isComplex, reference.isComplex);
    for (int i = 0; i < fast.reLen; ++i) EXPECT_EQ(fast.re[i], reference.re[i]) << "re " << i;
    for (int i = 0; i < fast.imLen; ++i) EXPECT_EQ(fast.im[i], reference.im[i]) << "im " << i;
}

class MontgomeryPowMod : public ::testing::TestWithParam<const MontgomeryKernel*> {
protected:
    void SetUp() override {
        if (!GetParam()->runsOnThisCpu()) GTEST_SKIP() << "this CPU lacks the instructions of " << GetParam()->name();
    }

    // powMod through the kernel under test; moduli that take no Montgomery
    // parameters (even ones) through powMod itself.
    BigNum fastPowMod(const BigNum& x, const BigNum& y, const BigNum& m) const {
        if (!MontgomeryParams::suits(m)) return powMod(x, y, m);
        return MontgomeryParams(m, *GetParam()).powMod(x, y);
    }

    void expectMatchesReference(const BigNum& x, const BigNum& y, const BigNum& m) const {
        expectSameRecord(fastPowMod(x, y, m), powModReference(x, y, m));
    }

    void expectMatchesReference(const mpz_class& x, const mpz_class& y, const mpz_class& m) const {
        expectMatchesReference(fromMpz(x), fromMpz(y), fromMpz(m));
    }
};

INSTANTIATE_TEST_SUITE_P(EveryKernel, MontgomeryPowMod,
                         ::testing::ValuesIn(montgomeryKernels().begin(), montgomeryKernels().end()),
                         [](const ::testing::TestParamInfo<const MontgomeryKernel*>& info) {
                             return std::string(info.param->name());
                         });

// powMod itself, with the kernel this CPU picks.
TEST(PowModPath, MatchesTheReference) {
    const BigNum x("1234ABCD5678"), y("F00DF00DF00D"), m("F1E2D3C4B5A69788F1E2D3C4B5A69789");
    expectSameRecord(powMod(x, y, m), powModReference(x, y, m));
}

// Each size's case 0 has the exponent 65537, the others full exponents.
TEST_P(MontgomeryPowMod, MatchesTheReferenceAtEveryKeySize) {
    forEachRandomPowMod(MontgomerySeed,
                        {{17, 7}, {64, 7}, {100, 5}, {256, 4}, {512, 4},
                         {768, 3}, {1024, 3}, {1536, 2}, {2048, 2}},
                        0, [this](const mpz_class& x, const mpz_class& y, const mpz_class& m) {
                            expectMatchesReference(x, y, m);
                        });
}

TEST_P(MontgomeryPowMod, MatchesTheReferenceAtTheEdges) {
    forEachEdgeSize(MontgomerySeed + 1, {17, 64, 512}, [this](const EdgeOperands& e) {
        const auto& [x, y, m, ones] = e;
        const mpz_class cases[][3] = {
            {x, 0, m},     {x, 1, m},         {x, 2, m},          {0, y, m},
            {m - 1, y, m}, {m, y, m},         {m + 1, y, m},      {x * m + 5, 3, m},
            {x, y, 1},     {x, 0, 1},         {x, y, 3},          {ones, ones, ones},
            {ones, y, m},  {x, ones, m},      {x, -y, m},         {x, y, -m},
            {x, y, m + 1}, {-x, y, m},        {-x, 1, m},
        };
        for (const auto& c : cases) expectMatchesReference(c[0], c[1], c[2]);
    });
}

// Two exponentiations side by side (the halves of a CRT decryption), each
// held to the reference: moduli of one size, exponents of other lengths
// (the shorter one padded with zero windows), bases at and above the modulus.
TEST_P(MontgomeryPowMod, PairsMatchTheReference) {
    std::mt19937_64 rng(MontgomerySeed + 2);
    for (int bits : {64, 256, 512, 1024}) {
        SCOPED_TRACE("seed " + std::to_string(MontgomerySeed + 2) + " bits " + std::to_string(bits));
        const mpz_class m1 = oddModulus(rng, bits), m2 = oddModulus(rng, bits);
        const mpz_class x = mpz_class(randomMpzBits(rng, bits) % m1), y = randomMpzBits(rng, bits);
        const mpz_class cases[][4] = {
            // x1, e1, x2, e2
            {x, y, x % m2, y / 7},   {x, 1, x, y},         {0, y, m2 - 1, 2},   {m1, y, m2 + 3, y},
            {x, 31, x, 32},          {m1 - 1, y, 1, y},    {x * m1 + 5, 3, x, 65537},
        };
        const BigNum modulus1 = fromMpz(m1), modulus2 = fromMpz(m2);
        const MontgomeryParams p1(modulus1, *GetParam(), MontgomeryUse::Paired);
        const MontgomeryParams p2(modulus2, *GetParam(), MontgomeryUse::Paired);
        ASSERT_TRUE(MontgomeryParams::canPair(p1, p2));
        MontgomeryWorkspace w1, w2;
        for (const auto& c : cases) {
            SCOPED_TRACE("exponents " + c[1].get_str(16) + ", " + c[3].get_str(16));
            const BigNum x1 = fromMpz(c[0]), e1 = fromMpz(c[1]), x2 = fromMpz(c[2]), e2 = fromMpz(c[3]);
            const auto [r1, r2] = MontgomeryParams::powModPair(p1, x1, e1, w1, p2, x2, e2, w2);
            expectSameRecord(r1, powModReference(x1, e1, modulus1));
            expectSameRecord(r2, powModReference(x2, e2, modulus2));
        }
    }
}

// Numbers parsed from hexadecimal text are marked complex, as key texts are.
TEST_P(MontgomeryPowMod, MatchesTheReferenceOnParsedNumbers) {
    expectMatchesReference(BigNum("1234ABCD"), BigNum("10001"), BigNum("F1E2D3C4B5A69788"));
    expectMatchesReference(BigNum("1234ABCD+5i"), BigNum("-10001"), BigNum("F1E2D3C4B5A69789"));
    expectMatchesReference(BigNum("FFFFFFFF"), BigNum("0+7i"), BigNum("1"));
}

}  // namespace
