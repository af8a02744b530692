// The block operations with their hooks: the same bytes for every thread
// count, the cancel hook stopping the call with the completed blocks kept,
// progress that never goes back and reaches the total, and the default
// thread count from TESSARIN_THREADS.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "rsa/engine.h"
#include "testing/gmp_keys.h"
#include "tests/support/rsa_oracle.h"

namespace {

constexpr unsigned long long ThreadsSeed = 20261214;

using HookedOperation = int (*)(int, const char*, const char*, int, const unsigned char*, int*, unsigned char**,
                                const BlockOptions&);

// What one call delivered: its result, the written bytes, and whether the
// rest of its buffer (up to bufferBytes) is zero.
struct Delivered {
    int result = 12345;
    std::string written;
    bool zeroAfter = false;
};

Delivered call(HookedOperation operation, int keyBits, const std::string& modulus, const std::string& exponent,
               const std::string& input, const BlockOptions& options, int bufferBytes) {
    int outLength = -1;
    unsigned char* output = nullptr;
    Delivered d;
    d.result = operation(keyBits, modulus.c_str(), exponent.c_str(), static_cast<int>(input.size()),
                         reinterpret_cast<const unsigned char*>(input.data()), &outLength, &output, options);
    if (output == nullptr) return d;
    d.written.assign(reinterpret_cast<const char*>(output), static_cast<std::size_t>(outLength));
    d.zeroAfter = true;
    for (int i = outLength; i < bufferBytes; ++i) d.zeroAfter &= output[i] == 0;
    std::free(output);
    return d;
}

std::string saltedBytes(int length, int salt) {
    std::string s(static_cast<std::size_t>(length), '\0');
    for (int i = 0; i < length; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((i * 131 + salt) & 0xFF);
    return s;
}

// A 64-bit key: B = 8, n = 7, blocks cheap enough for long block counts.
class BlockThreads : public ::testing::Test {
protected:
    static constexpr int Bits = 64, CipherBytes = 8, PlainBytes = 7;
    static const GmpKeyPair& key() {
        static std::mt19937_64 rng(ThreadsSeed);
        static const GmpKeyPair k = makeGmpKeyPair(Bits, rng);
        return k;
    }
    static int encryptBuffer(int length) { return length + length / PlainBytes + 8; }
    static int decryptBuffer(int length) { return length + length / CipherBytes + 8; }
};

// Block counts around the points where the blocks divide among the threads:
// none, one, one fewer and one more than the threads, twice as many.
TEST_F(BlockThreads, EveryThreadCountGivesTheSameBytes) {
    SCOPED_TRACE(testing::Message() << "seed " << ThreadsSeed);
    const GmpKeyPair& k = key();
    for (int threads : {1, 2, 3, 7, 16}) {
        for (int blocks : {0, 1, 2, threads - 1, threads, threads + 1, 2 * threads - 1, 2 * threads + 1, 100}) {
            if (blocks < 0) continue;
            SCOPED_TRACE(testing::Message() << threads << " threads, " << blocks << " blocks");
            BlockOptions options;
            options.threads = threads;
            // The last block is short, except for whole multiples.
            const int length = blocks == 0 ? 0 : blocks * PlainBytes - (blocks % 3);
            const std::string plain = saltedBytes(length, threads + blocks);
            Delivered encrypted = call(encryptBlocksWith, Bits, k.modulusHex(), k.publicHex(), plain, options,
                                       encryptBuffer(length));
            ASSERT_EQ(encrypted.result, ResultOk);
            EXPECT_EQ(encrypted.written, oracleBlocks(plain, PlainBytes, CipherBytes, k.publicHex(), k.modulusHex()));
            EXPECT_TRUE(encrypted.zeroAfter);

            const int cipherLength = static_cast<int>(encrypted.written.size());
            Delivered decrypted = call(decryptBlocksWith, Bits, k.modulusHex(), k.privateHex(), encrypted.written,
                                       options, decryptBuffer(cipherLength));
            ASSERT_EQ(decrypted.result, ResultOk);
            EXPECT_EQ(decrypted.written, plain + std::string(decrypted.written.size() - plain.size(), '\0'));
            EXPECT_TRUE(decrypted.zeroAfter);  // the terminating zero included
        }
    }
}

// The cancel hook is asked once before the first block and after each block;
// on one thread the call stops after exactly the blocks done by then.
TEST_F(BlockThreads, CancelKeepsTheBlocksDoneAndZeroesTheRest) {
    const GmpKeyPair& k = key();
    const int blocks = 10;
    const std::string plain = saltedBytes(blocks * PlainBytes, 5);
    const std::string expected = oracleBlocks(plain, PlainBytes, CipherBytes, k.publicHex(), k.modulusHex());
    struct Case {
        const char* where;
        int trueAtQuestion;  // 0: before the first block
    };
    const Case cases[] = {{"first block", 0}, {"a middle block", 4}, {"the last block", blocks - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        int questions = 0;
        BlockOptions options;
        options.threads = 1;
        options.cancelRequested = [&] { return questions++ == c.trueAtQuestion; };
        Delivered d = call(encryptBlocksWith, Bits, k.modulusHex(), k.publicHex(), plain, options,
                           encryptBuffer(static_cast<int>(plain.size())));
        EXPECT_EQ(d.result, ResultCancelled);
        EXPECT_EQ(d.written, expected.substr(0, static_cast<std::size_t>(c.trueAtQuestion) * CipherBytes));
        EXPECT_TRUE(d.zeroAfter);
        EXPECT_EQ(questions, c.trueAtQuestion + 1);
    }
}

// On several threads the others finish the block in hand: the call keeps a
// prefix of whole blocks, and nothing after it.
TEST_F(BlockThreads, CancelOnSeveralThreadsKeepsAPrefix) {
    const GmpKeyPair& k = key();
    const std::string cipher = oracleBlocks(saltedBytes(400 * PlainBytes, 6), PlainBytes, CipherBytes,
                                            k.publicHex(), k.modulusHex());
    const std::string plain = oracleBlocks(cipher, CipherBytes, PlainBytes, k.privateHex(), k.modulusHex());
    for (int cancelAt : {0, 1, 50}) {
        SCOPED_TRACE(cancelAt);
        int questions = 0;
        BlockOptions options;
        options.threads = 4;
        options.cancelRequested = [&] { return questions++ >= cancelAt; };
        Delivered d = call(decryptBlocksWith, Bits, k.modulusHex(), k.privateHex(), cipher, options,
                           decryptBuffer(static_cast<int>(cipher.size())));
        // The other threads may finish the whole input before the calling
        // thread asks again; then the call is complete.
        if (d.result == ResultOk) {
            EXPECT_EQ(d.written, plain);
            continue;
        }
        EXPECT_EQ(d.result, ResultCancelled);
        EXPECT_EQ(d.written.size() % PlainBytes, 0u);
        EXPECT_LT(d.written.size(), plain.size());
        EXPECT_EQ(d.written, plain.substr(0, d.written.size()));
        EXPECT_TRUE(d.zeroAfter);
    }
}

TEST_F(BlockThreads, ProgressNeverGoesBackAndReachesTheTotal) {
    const GmpKeyPair& k = key();
    const int blocks = 300;
    const std::string plain = saltedBytes(blocks * PlainBytes - 2, 7);
    for (int threads : {1, 2, 5}) {
        SCOPED_TRACE(threads);
        std::vector<long long> reported;
        BlockOptions options;
        options.threads = threads;
        options.progress = [&](long long done, long long total) {
            EXPECT_EQ(total, blocks);
            reported.push_back(done);
        };
        Delivered d = call(encryptBlocksWith, Bits, k.modulusHex(), k.publicHex(), plain, options,
                           encryptBuffer(static_cast<int>(plain.size())));
        ASSERT_EQ(d.result, ResultOk);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), blocks);
        for (std::size_t i = 1; i < reported.size(); ++i) EXPECT_LT(reported[i - 1], reported[i]);
    }
}

// A zero modulus fails the first block of every thread: the lowest block's
// code, nothing delivered, the buffer zero.
TEST_F(BlockThreads, FailureOnEveryThreadDeliversNothing) {
    for (int threads : {2, 8}) {
        BlockOptions options;
        options.threads = threads;
        const std::string plain = saltedBytes(50 * PlainBytes, 8);
        Delivered d = call(encryptBlocksWith, Bits, "0", "10001", plain, options,
                           encryptBuffer(static_cast<int>(plain.size())));
        EXPECT_EQ(d.result, ResultArithmetic);
        EXPECT_EQ(d.written, "");
        EXPECT_TRUE(d.zeroAfter);
    }
}

// The environment variable sets the default; anything but a positive number
// leaves the number of cores.
TEST(BlockThreadCount, ComesFromTheEnvironmentWhenItHoldsAPositiveNumber) {
    const char* saved = std::getenv("TESSARIN_THREADS");
    const std::string before = saved != nullptr ? saved : "";
    ::unsetenv("TESSARIN_THREADS");
    const int cores = blockThreadCount();
    EXPECT_GE(cores, 1);
    struct Case {
        const char* setting;
        int threads;
    };
    const Case cases[] = {{"1", 1}, {"3", 3}, {"0", cores}, {"-2", cores}, {"two", cores}, {"4x", cores}, {"", cores}};
    for (const Case& c : cases) {
        ::setenv("TESSARIN_THREADS", c.setting, 1);
        EXPECT_EQ(blockThreadCount(), c.threads) << '"' << c.setting << '"';
    }
    if (saved != nullptr)
        ::setenv("TESSARIN_THREADS", before.c_str(), 1);
    else
        ::unsetenv("TESSARIN_THREADS");
}

}  // namespace
