// Montgomery parameters: powMod with every kernel this CPU runs agrees with GMP
// at every key size and at the edges, gives the same digits whatever the
// kernel, returns normalized numbers, serves many calls from one set-up, and
// reports storage failures as aError.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rsa/montgomery/montgomery_params.h"
#include "testing/gmp_support.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/digit_views.h"
#include "tests/support/fault_injection.h"
#include "tests/support/pow_mod_cases.h"

namespace {

constexpr unsigned long long ParamsSeed = 20260402;

std::vector<const MontgomeryKernel*> kernelsFor(int bits) {
    std::vector<const MontgomeryKernel*> kernels;
    for (const MontgomeryKernel* k : montgomeryKernels())
        if (k->runsOnThisCpu() && k->maxModulusBits() >= bits) kernels.push_back(k);
    return kernels;
}

// x^y mod m through parameters of every kernel that serves m: each must match
// GMP, and all of them the same digits.
void expectAllKernelsAgree(const mpz_class& x, const mpz_class& y, const mpz_class& m,
                           const BigNum& base, const BigNum& exponent, const BigNum& modulus) {
    const mpz_class expected = y == 0 ? mpz_class(1) : gmpPowMod(x, abs(y), abs(m));
    std::string firstHex;
    for (const MontgomeryKernel* kernel : kernelsFor(modulus.bitLength())) {
        SCOPED_TRACE(kernel->name());
        MontgomeryParams params(modulus, *kernel);
        BigNum r = params.powMod(base, exponent);
        EXPECT_EQ(toMpz(r), expected);
        EXPECT_TRUE(normalizedPlain(r));
        std::vector<char> hex(4 * r.reLen + 1);
        r.toHex(hex.data());
        if (firstHex.empty()) firstHex = hex.data();
        EXPECT_EQ(firstHex, std::string(hex.data()));
    }
}

void expectAllKernelsAgree(const mpz_class& x, const mpz_class& y, const mpz_class& m) {
    expectAllKernelsAgree(x, y, m, fromMpz(x), fromMpz(y), fromMpz(m));
}

TEST(MontgomeryParams, SuitsOddModuliOnly) {
    EXPECT_TRUE(MontgomeryParams::suits(BigNum(1)));
    EXPECT_TRUE(MontgomeryParams::suits(BigNum(497)));
    EXPECT_TRUE(MontgomeryParams::suits(BigNum(-3)));
    EXPECT_FALSE(MontgomeryParams::suits(BigNum(0)));
    EXPECT_FALSE(MontgomeryParams::suits(BigNum(2)));
    EXPECT_FALSE(MontgomeryParams::suits(BigNum("10000")));
}

TEST(MontgomeryParams, AgreesWithGmpAtEveryKeySize) {
    forEachRandomPowMod(ParamsSeed,
                        {{17, 6}, {64, 6}, {65, 6}, {256, 4}, {511, 3}, {512, 4}, {1024, 3},
                         {1536, 2}, {2048, 3}, {2078, 1}, {2079, 1}, {3000, 1}},
                        1, [](const mpz_class& x, const mpz_class& y, const mpz_class& m) {
                            expectAllKernelsAgree(x, y, m);
                        });
}

TEST(MontgomeryParams, Edges) {
    forEachEdgeSize(ParamsSeed + 1, {2, 17, 52, 512, 1024, 2048}, [](const EdgeOperands& e) {
        const auto& [x, y, m, ones] = e;
        const mpz_class cases[][3] = {
            {x, 0, m},           {x, 1, m},          {0, y, m},          {0, 0, m},
            {1, y, m},           {m - 1, 2, m},      {m - 1, y, m},      {m, y, m},
            {m + 1, y, m},       {m, 1, m},          {ones, ones, ones}, {ones - 1, y, ones},
            {x * m + 5, 3, m},   {ones * ones * ones, y, m},             {x, y, 1},
            {x, y, 3},           {x, 0, 1},          {x, -y, m},         {x, y, -m},
        };
        for (const auto& c : cases) expectAllKernelsAgree(c[0], c[1], c[2]);
    });
}

// A base given as hexadecimal text is marked complex; its zero imaginary part
// plays no role, nor does a non-zero one.
TEST(MontgomeryParams, ImaginaryPartsPlayNoRole) {
    BigNum complexBase("1234ABCD");
    BigNum withImaginary("1234ABCD+77i");
    BigNum modulus(1000003);
    MontgomeryParams params(modulus);
    EXPECT_EQ(toMpz(params.powMod(complexBase, BigNum(65537))), gmpPowMod(0x1234ABCD, 65537, 1000003));
    BigNum r = params.powMod(withImaginary, BigNum(65537));
    EXPECT_EQ(toMpz(r), gmpPowMod(0x1234ABCD, 65537, 1000003));
    EXPECT_TRUE(normalizedPlain(r));
}

// One set-up, many calls: nothing of one call leaks into the next, short and
// long exponents mixed. Half the calls share one workspace, which serves the
// small modulus first and then grows for the large one.
TEST(MontgomeryParams, ServesManyCallsFromOneSetUp) {
    std::mt19937_64 rng(ParamsSeed + 2);
    MontgomeryWorkspace shared;
    for (int bits : {512, 2048}) {
        mpz_class m = oddModulus(rng, bits);
        BigNum modulus = fromMpz(m);
        MontgomeryParams params(modulus);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE("seed " + std::to_string(ParamsSeed + 2) + " bits " + std::to_string(bits) +
                         " call " + std::to_string(i));
            mpz_class x = mpz_class(randomMpzBits(rng, bits) % m);
            mpz_class y = i % 2 == 0 ? randomMpzBits(rng, bits) : mpz_class(65537 + i);
            BigNum r = i < 3 ? params.powMod(fromMpz(x), fromMpz(y), shared) : params.powMod(fromMpz(x), fromMpz(y));
            EXPECT_EQ(toMpz(r), gmpPowMod(x, y, m));
        }
    }
}

TEST(MontgomeryParams, StorageFailuresRaiseKindOne) {
    const BigNum modulus(1000003), base(12345), exponent(65537);
    EXPECT_EQ(errorWhenAllocationFails(1, [&] { MontgomeryParams params(modulus); }),
              (aError{1, 3, 0}));
    MontgomeryParams params(modulus);
    std::vector<aError> errors = errorsAtEachAllocation([&] { params.powMod(base, exponent); });
    ASSERT_FALSE(errors.empty());
    for (const aError& e : errors) EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(toMpz(params.powMod(base, exponent)), gmpPowMod(12345, 65537, 1000003));
}

}  // namespace
