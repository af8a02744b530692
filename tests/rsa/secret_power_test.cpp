// The constant-time exponentiation for private exponents (fixed windows over
// a public length, masked table reads), with every kernel at every size from
// a word to 4096 bits: the same record as the sliding-window powMod (itself
// held to the reference digit for digit) and GMP's value, on random and edge
// operands; the interleaved pair of a CRT decryption against two single
// ones. A kernel this CPU cannot run shows as skipped.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rsa/montgomery/montgomery_params.h"
#include "testing/gmp_support.h"
#include "tests/support/pow_mod_cases.h"

namespace {

constexpr unsigned long long SecretSeed = 20261215;

void expectSameSecretRecord(const BigNum& secret, const BigNum& plain) {
    ASSERT_EQ(secret.reLen, plain.reLen);
    EXPECT_EQ(secret.reSign, plain.reSign);
    EXPECT_EQ(secret.isComplex, plain.isComplex);
    EXPECT_EQ(secret.imLen, plain.imLen);
    for (int i = 0; i < secret.reLen; ++i) EXPECT_EQ(secret.re[i], plain.re[i]) << "re " << i;
}

std::vector<uint64_t> wordsOfMpz(const mpz_class& v, int count) {
    std::vector<uint64_t> words(static_cast<std::size_t>(count), 0);
    mpz_class rest = v;
    for (int i = 0; i < count; ++i) {
        words[i] = mpz_class(rest & mpz_class("FFFFFFFFFFFFFFFF", 16)).get_ui();
        rest >>= 64;
    }
    return words;
}

mpz_class mpzOfWordVector(const std::vector<uint64_t>& words) {
    mpz_class v = 0;
    for (auto word = words.rbegin(); word != words.rend(); ++word) v = (v << 64) + mpz_class(static_cast<unsigned long>(*word));
    return v;
}

class SecretPower : public ::testing::TestWithParam<const MontgomeryKernel*> {
protected:
    void SetUp() override {
        if (!GetParam()->runsOnThisCpu()) GTEST_SKIP() << "this CPU lacks the instructions of " << GetParam()->name();
    }

    bool serves(int bits) const { return bits <= GetParam()->maxModulusBits(); }

    // x^y mod m with y read over publicBits bits, against powMod's record and
    // GMP's value.
    void expectMatches(const mpz_class& x, const mpz_class& y, const mpz_class& m, int publicBits) const {
        SCOPED_TRACE("x " + x.get_str(16) + " y " + y.get_str(16) + " public bits " + std::to_string(publicBits));
        const MontgomeryParams params(fromMpz(m), *GetParam());
        MontgomeryWorkspace w;
        const BigNum result = params.powModSecret(fromMpz(x), SecretExponent(fromMpz(y), publicBits), w);
        EXPECT_EQ(toMpz(result), gmpPowMod(x, y, m));
        if (y != 0) expectSameSecretRecord(result, params.powMod(fromMpz(x), fromMpz(y)));
    }
};

INSTANTIATE_TEST_SUITE_P(EveryKernel, SecretPower,
                         ::testing::ValuesIn(montgomeryKernels().begin(), montgomeryKernels().end()),
                         [](const ::testing::TestParamInfo<const MontgomeryKernel*>& info) {
                             return std::string(info.param->name());
                         });

TEST_P(SecretPower, MatchesAtEverySize) {
    std::mt19937_64 rng(SecretSeed);
    for (int bits : {17, 64, 65, 512, 1024, 1536, 2048, 3072, 4096}) {
        if (!serves(bits)) continue;
        SCOPED_TRACE("seed " + std::to_string(SecretSeed) + " bits " + std::to_string(bits));
        const PowModOperands o = randomPowModOperands(rng, bits);
        expectMatches(o.x, o.y, o.m, bits);
    }
}

// Exponents whose top windows are 0 (short ones read over a long public
// length) or full, and bases at and beyond the modulus, up to the largest
// number that enters (below the square of R).
TEST_P(SecretPower, MatchesAtTheEdges) {
    forEachEdgeSize(SecretSeed + 1, {17, 64, 512, 2048, 4096}, [this](const EdgeOperands& e) {
        const auto& [x, y, m, ones] = e;
        const int bits = static_cast<int>(mpz_sizeinbase(m.get_mpz_t(), 2));
        if (!serves(bits)) return;
        const mpz_class top = mpz_class(1) << (bits - 1);
        const mpz_class cases[][2] = {{x, 0},     {x, 1},     {x, 2},        {x, 3},     {x, 65537}, {x, ones},
                                      {x, top},   {0, y},     {1, y},        {m - 1, y}, {m, y},     {m + 1, y},
                                      {x * m + 5, y}, {m * m - 1, y}, {ones, ones}};
        for (const auto& c : cases) expectMatches(c[0], c[1], m, bits);
        // A public length beyond the exponent's own.
        expectMatches(x, y, m, bits + 37);
    });
}

// Bases on both sides of the longest number that enters unreduced (with
// 52-bit limbs the input words hold more bits than that), over moduli far
// shorter than the public length of the exponent; the first is a fuzzer's
// find.
TEST_P(SecretPower, MatchesForBasesAroundTheInputBound) {
    const mpz_class y("bbbbbbbbbbbbbbbb", 16);
    expectMatches(mpz_class("18280a7d0a79ba62626262626262626262626262626262626262626262626262", 16), y,
                  mpz_class("bbbbbbbbb", 16), 64);
    std::mt19937_64 rng(SecretSeed + 3);
    for (int bits : {36, 60, 100, 150}) {
        const mpz_class m = oddModulus(rng, bits);
        const MontgomeryParams params(fromMpz(m), *GetParam());
        for (int length = params.inputBits() - 2; length <= 64 * params.inputWords() + 2; ++length)
            expectMatches(randomMpzBits(rng, length), y, m, 64);
    }
}

// The two halves of a CRT decryption side by side give what each gives alone.
TEST_P(SecretPower, PairMatchesSingles) {
    std::mt19937_64 rng(SecretSeed + 2);
    for (int bits : {256, 512, 1024, 1536, 2048}) {
        if (!serves(bits)) continue;
        SCOPED_TRACE("seed " + std::to_string(SecretSeed + 2) + " bits " + std::to_string(bits));
        const mpz_class m1 = oddModulus(rng, bits), m2 = oddModulus(rng, bits - 3);
        const MontgomeryParams p1(fromMpz(m1), *GetParam(), MontgomeryUse::Paired);
        const MontgomeryParams p2(fromMpz(m2), *GetParam(), MontgomeryUse::Paired);
        ASSERT_TRUE(MontgomeryParams::canPair(p1, p2));
        const mpz_class x = randomMpzBits(rng, 2 * bits - 4), e1 = randomMpzBits(rng, bits), e2 = randomMpzBits(rng, bits - 3);
        const SecretExponent s1(fromMpz(e1), bits), s2(fromMpz(e2), bits - 3);
        const int in = std::min(p1.inputWords(), p2.inputWords()), out = p1.modulusWords();
        const std::vector<uint64_t> base = wordsOfMpz(x, in);
        std::vector<uint64_t> r1(out), r2(out);
        MontgomeryWorkspace w1, w2;
        MontgomeryParams::powModSecretPair(p1, r1.data(), out, base.data(), in, s1, w1, p2, r2.data(), out,
                                           base.data(), in, s2, w2);
        EXPECT_EQ(mpzOfWordVector(r1), gmpPowMod(x, e1, m1));
        EXPECT_EQ(mpzOfWordVector(r2), gmpPowMod(x, e2, m2));
    }
}

}  // namespace
