// The engine's operations with each of their allocations failing in turn (a
// sample of the positions where an operation makes very many). The arithmetic
// raises aError {1, origin, bytes} and keeps its operands; the three entry
// operations return -1 with exactly the outputs their failure table allows,
// never throw, and (in the sanitizer build) leak nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bignum/random.h"
#include "rsa/division.h"
#include "rsa/engine.h"
#include "rsa/key_generation.h"
#include "rsa/number_theory.h"
#include "rsa/pow_mod.h"
#include "rsa/primes.h"
#include "testing/gmp_keys.h"
#include "testing/gmp_support.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/block_call.h"
#include "tests/support/digit_views.h"
#include "tests/support/rsa_oracle.h"

namespace {

constexpr unsigned long long Seed = 20260421;

// Every origin the engine's arithmetic can raise: its work numbers, constants,
// copies, resizes and assignments.
const std::vector<int> ArithmeticOrigins = {1, 2, 3, 6, 7, 10};

struct EngineCase {
    std::string name;
    std::function<void()> op;
    std::vector<const BigNum*> operands;
};

void sweepEngineCase(const EngineCase& c) {
    SCOPED_TRACE(c.name);
    std::vector<BigNum> before;
    for (const BigNum* x : c.operands) before.push_back(*x);
    auto run = [&] { return raisesStorageFailure(c.op, ArithmeticOrigins); };
    auto check = [&](bool) {
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(sameRecord(*c.operands[i], before[i])) << i;
    };
    sweepAllocations(run, [] {}, check);
}

TEST(AllocationSweep, DivisionExponentiationAndNumberTheoryReportEveryFailure) {
    std::mt19937_64 rng(Seed);
    SCOPED_TRACE(testing::Message() << "seed " << Seed);
    const BigNum big = fromMpz(randomMagnitude(rng, 9)), divisor = fromMpz(randomMagnitude(rng, 3));
    const BigNum digit(40000), small = fromMpz(randomMagnitude(rng, 2));
    const BigNum oddModulus = fromMpz(randomMagnitude(rng, 4) | 1), evenModulus = fromMpz(randomMagnitude(rng, 4) & ~mpz_class(1));
    const BigNum exponent = fromMpz(randomMagnitude(rng, 4)), shortExponent(0x1F3);
    BigNum negativeBase = fromMpz(randomMagnitude(rng, 5));
    negativeBase.reSign = -1;
    const mpz_class pPrime("F3E1C0B5", 16), qPrime("CE5D6A1D", 16);  // not prime themselves
    mpz_class p, q;
    mpz_nextprime(p.get_mpz_t(), pPrime.get_mpz_t());
    mpz_nextprime(q.get_mpz_t(), qPrime.get_mpz_t());
    const BigNum bigP = fromMpz(p), bigQ = fromMpz(q), composite = fromMpz(p * q);

    const EngineCase cases[] = {
        {"quotient", [&] { BigNum r = big / divisor; }, {&big, &divisor}},
        {"remainder", [&] { BigNum r = big % divisor; }, {&big, &divisor}},
        {"quotient by one digit", [&] { BigNum r = big / digit; }, {&big, &digit}},
        {"remainder of a smaller dividend", [&] { BigNum r = divisor % big; }, {&big, &divisor}},
        {"quotient of equals", [&] { BigNum r = big / big; }, {&big}},
        {"powMod odd modulus", [&] { BigNum r = powMod(big, exponent, oddModulus); }, {&big, &exponent, &oddModulus}},
        {"powMod even modulus", [&] { BigNum r = powMod(big, shortExponent, evenModulus); },
         {&big, &shortExponent, &evenModulus}},
        {"powMod negative base", [&] { BigNum r = powMod(negativeBase, shortExponent, oddModulus); },
         {&negativeBase, &shortExponent, &oddModulus}},
        {"powMod reference", [&] { BigNum r = powModReference(small, shortExponent, oddModulus); },
         {&small, &shortExponent, &oddModulus}},
        {"gcd", [&] { BigNum r = gcd(big, divisor); }, {&big, &divisor}},
        {"lcm", [&] { BigNum r = lcm(oddModulus, evenModulus); }, {&oddModulus, &evenModulus}},
        {"invMod", [&] { BigNum r = invMod(oddModulus, evenModulus); }, {&oddModulus, &evenModulus}},
        {"invMod without inverse", [&] { BigNum r = invMod(evenModulus, evenModulus); }, {&evenModulus}},
        {"random bits", [] { BigNum r = randomBits(61); }, {}},
        {"probable prime", [&] { isProbablePrime(bigP, 3); }, {&bigP}},
        {"composite", [&] { isProbablePrime(composite, 3); }, {&composite}},
        {"random prime", [] { BigNum r = randomPrime(24); }, {}},
        {"exponent choice", [&] {
             BigNum e, d;
             choosePublicAndPrivate(bigP, bigQ, e, d);
         }, {&bigP, &bigQ}},
    };
    for (const EngineCase& c : cases) sweepEngineCase(c);
}

// A block operation on one thread (so that the allocations come in one
// order): -1 from a failed allocation, with no buffer when the buffer itself
// failed, else the blocks completed before the failure in place, counted, and
// zeros after them; never an exception. Some failure must fall after the
// first block, so that a partial output is seen.
void sweepBlockOperation(const std::string& name, BlockOperationWith operation, int keyBits,
                         const std::string& modulus, const std::string& exponent, const std::string& input) {
    SCOPED_TRACE(name);
    const bool encrypting = operation == encryptBlocksWith;
    const int inBytes = encrypting ? plainBlockBytes(keyBits) : cipherBlockBytes(keyBits);
    const int outBytes = encrypting ? cipherBlockBytes(keyBits) : plainBlockBytes(keyBits);
    const long long bufferBytes = outputBufferBytes(static_cast<long long>(input.size()), inBytes);
    BlockOptions oneThread;
    oneThread.threads = 1;
    BlockCall call;
    std::string complete;
    bool sawPartialOutput = false;
    auto run = [&] {
        call.release();
        try {
            call.run(operation, keyBits, modulus, exponent, input, oneThread);
        } catch (...) {
            ADD_FAILURE() << "an exception escaped the entry operation";
            return true;
        }
        return call.result != ResultOk;
    };
    auto check = [&](bool failed) {
        std::string written(reinterpret_cast<const char*>(call.output), std::max(call.outLength, 0));
        if (!failed) {
            complete = written;
            return;
        }
        EXPECT_EQ(call.result, ResultNoMemory);
        if (call.output == nullptr) {
            EXPECT_EQ(call.outLength, 0);
            return;
        }
        ASSERT_TRUE(call.outputWritten());
        EXPECT_EQ(call.outLength % outBytes, 0);
        sawPartialOutput |= call.outLength > 0;
        EXPECT_EQ(written, complete.substr(0, written.size()));
        EXPECT_TRUE(call.zeroFrom(call.outLength, bufferBytes));
    };
    sweepAllocations(run, [] {}, check);
    EXPECT_TRUE(sawPartialOutput);
}

TEST(AllocationSweep, BlockOperationsReturnMinusOneWithTheCompletedBlocks) {
    std::mt19937_64 rng(Seed);
    SCOPED_TRACE(testing::Message() << "seed " << Seed);
    const GmpKeyPair key = makeGmpKeyPair(64, rng);
    std::string plain(20, '\0');
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(rng());
    // An even modulus takes the literal exponentiation instead of Montgomery's.
    const std::string evenModulus = hexOf(key.n - 1);

    sweepBlockOperation("encrypt", encryptBlocksWith, 64, key.modulusHex(), key.publicHex(), plain);
    sweepBlockOperation("encrypt even modulus", encryptBlocksWith, 64, evenModulus, "1F3", plain);
    const std::string cipher = oracleBlocks(plain, 7, 8, key.publicHex(), key.modulusHex());
    sweepBlockOperation("decrypt", decryptBlocksWith, 64, key.modulusHex(), key.privateHex(), cipher);
    sweepBlockOperation("decrypt even modulus", decryptBlocksWith, 64, evenModulus, "1F3", cipher);
}

// Key generation: -1, and either nothing written (a failure in the
// arithmetic) or null in all three texts (a failure of a text).
TEST(AllocationSweep, GenerateKeysReturnsMinusOneAndHandsOutNoText) {
    for (int keyBits : {32, 64}) {
        SCOPED_TRACE(testing::Message() << keyBits << " bits");
        char sentinel = 0;
        char *e = &sentinel, *d = &sentinel, *n = &sentinel;
        int result = 0;
        auto run = [&] {
            e = d = n = &sentinel;
            try {
                result = generateKeys(keyBits, &e, &d, &n);
            } catch (...) {
                ADD_FAILURE() << "an exception escaped generateKeys";
                return true;
            }
            return result != ResultOk;
        };
        auto check = [&](bool failed) {
            if (failed) {
                EXPECT_EQ(result, ResultNoMemory);
                bool untouched = e == &sentinel && d == &sentinel && n == &sentinel;
                bool allNull = e == nullptr && d == nullptr && n == nullptr;
                EXPECT_TRUE(untouched || allNull);
                return;
            }
            EXPECT_EQ(std::strlen(n), static_cast<std::size_t>(keyBits / 4));
            std::free(e);
            std::free(d);
            std::free(n);
        };
        sweepAllocations(run, [] {}, check, keyBits == 32 ? 400 : 150);
    }
}

}  // namespace
