// powMod against GMP's mpz_powm and OpenSSL's BN_mod_exp_mont (Montgomery
// context made once per modulus, as for a key in use), on the same random odd
// moduli, bases and exponents, full-length exponents and the exponent 65537;
// and the literal powModReference (FFT products, long division) as the
// baseline that every faster path is measured against. At 1024 and 2048 bits
// also each Montgomery kernel this CPU runs, with its parameters set up once.

#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bench/comparison.h"
#include "rsa/montgomery/montgomery_params.h"
#include "rsa/pow_mod.h"
#include "testing/gmp_support.h"

namespace {

struct Operands {
    mpz_class base, exponent, modulus;
};

// An odd modulus of exactly `bits` bits, a base below it, and either a random
// exponent of `bits` bits or 65537. Seeded: every run times the same numbers.
Operands makeOperands(int bits, bool fullExponent) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(static_cast<unsigned long>(bits * 2 + (fullExponent ? 1 : 0)));
    Operands o;
    o.modulus = random.get_z_bits(bits);
    mpz_setbit(o.modulus.get_mpz_t(), bits - 1);
    mpz_setbit(o.modulus.get_mpz_t(), 0);
    o.base = random.get_z_range(o.modulus);
    if (fullExponent) {
        o.exponent = random.get_z_bits(bits);
        mpz_setbit(o.exponent.get_mpz_t(), bits - 1);
    } else {
        o.exponent = 65537;
    }
    return o;
}

// OpenSSL's numbers, its scratch context and the modulus's Montgomery context.
struct OpenSslOperands {
    BIGNUM* base = BN_new();
    BIGNUM* exponent = BN_new();
    BIGNUM* modulus = BN_new();
    BIGNUM* result = BN_new();
    BN_CTX* ctx = BN_CTX_new();
    BN_MONT_CTX* mont = BN_MONT_CTX_new();

    explicit OpenSslOperands(const Operands& o) {
        BN_hex2bn(&base, o.base.get_str(16).c_str());
        BN_hex2bn(&exponent, o.exponent.get_str(16).c_str());
        BN_hex2bn(&modulus, o.modulus.get_str(16).c_str());
        BN_MONT_CTX_set(mont, modulus, ctx);
    }
    ~OpenSslOperands() {
        BN_MONT_CTX_free(mont);
        BN_CTX_free(ctx);
        for (BIGNUM* n : {base, exponent, modulus, result}) BN_free(n);
    }
    OpenSslOperands(const OpenSslOperands&) = delete;
    OpenSslOperands& operator=(const OpenSslOperands&) = delete;

    void powMod() { BN_mod_exp_mont(result, base, exponent, modulus, ctx, mont); }
    mpz_class resultValue() const {
        char* hex = BN_bn2hex(result);
        mpz_class value(hex, 16);
        OPENSSL_free(hex);
        return value;
    }
};

struct TessarinOperands {
    BigNum base, exponent, modulus;
    explicit TessarinOperands(const Operands& o)
        : base(fromMpz(o.base)), exponent(fromMpz(o.exponent)), modulus(fromMpz(o.modulus)) {}
};

// Tessarin's side of a row: x^y mod m on the row's operands.
using OurPowMod = std::function<BigNum(const TessarinOperands&)>;

// The three computations must agree before they are timed.
void requireSameResults(const std::string& work, const Operands& o, const OurPowMod& ours,
                        const TessarinOperands& tessarin, OpenSslOperands& openssl) {
    mpz_class expected;
    mpz_powm(expected.get_mpz_t(), o.base.get_mpz_t(), o.exponent.get_mpz_t(),
             o.modulus.get_mpz_t());
    openssl.powMod();
    mpz_class result = toMpz(ours(tessarin));
    if (result != expected || openssl.resultValue() != expected) {
        std::fprintf(stderr, "%s: the results differ\n", work.c_str());
        std::exit(1);
    }
}

ComparisonRow powModRowWith(const std::string& work, int bits, bool fullExponent,
                            const std::function<OurPowMod(const TessarinOperands&)>& makeOurs) {
    auto operands = std::make_shared<Operands>(makeOperands(bits, fullExponent));
    auto tessarin = std::make_shared<TessarinOperands>(*operands);
    auto openssl = std::make_shared<OpenSslOperands>(*operands);
    OurPowMod ours = makeOurs(*tessarin);
    requireSameResults(work, *operands, ours, *tessarin, *openssl);

    ComparisonRow row;
    row.work = work;
    row.tessarin.run = [ours, tessarin] { benchmark::DoNotOptimize(ours(*tessarin)); };
    row.gmp.run = [operands] {
        mpz_class r;
        mpz_powm(r.get_mpz_t(), operands->base.get_mpz_t(), operands->exponent.get_mpz_t(),
                 operands->modulus.get_mpz_t());
        benchmark::DoNotOptimize(r.get_mpz_t());
    };
    row.openssl.run = [openssl] { openssl->powMod(); };
    return row;
}

using PowModFunction = BigNum (*)(const BigNum&, const BigNum&, const BigNum&);

ComparisonRow powModRow(const std::string& name, PowModFunction function, int bits, bool fullExponent) {
    std::string work = name + " " + std::to_string(bits) + (fullExponent ? " full exponent" : " e=65537");
    return powModRowWith(work, bits, fullExponent, [function](const TessarinOperands&) {
        return [function](const TessarinOperands& t) { return function(t.base, t.exponent, t.modulus); };
    });
}

// One kernel forced, its parameters set up once (as OpenSSL's Montgomery
// context is), one workspace for every call. No row where this CPU lacks the
// kernel.
void addKernelRows(std::vector<ComparisonRow>& rows, int bits) {
    for (const MontgomeryKernel* kernel : montgomeryKernels()) {
        if (!kernel->runsOnThisCpu() || kernel->maxModulusBits() < bits) continue;
        std::string work = "powMod " + std::to_string(bits) + " full exponent " + kernel->name();
        rows.push_back(powModRowWith(work, bits, true, [kernel](const TessarinOperands& t) {
            auto params = std::make_shared<const MontgomeryParams>(t.modulus, *kernel);
            auto workspace = std::make_shared<MontgomeryWorkspace>();
            return [params, workspace](const TessarinOperands& o) { return params->powMod(o.base, o.exponent, *workspace); };
        }));
    }
}

std::vector<ComparisonRow> powModRows() {
    std::vector<ComparisonRow> rows;
    for (bool fullExponent : {true, false}) {
        for (int bits : {512, 1024, 1536, 2048})
            rows.push_back(powModRow("powMod", &powMod, bits, fullExponent));
    }
    for (int bits : {1024, 2048}) addKernelRows(rows, bits);
    // The literal path takes a tenth of a second and more per exponentiation
    // at the larger sizes: few iterations.
    for (int bits : {512, 1024, 1536, 2048}) {
        ComparisonRow row = powModRow("powModReference", &powModReference, bits, true);
        row.tessarin.iterations = 2;
        row.tessarin.repetitions = 3;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

TESSARIN_COMPARISON_ROWS(powModRows);
