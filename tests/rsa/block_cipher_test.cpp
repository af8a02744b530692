// Block encryption and decryption through the entry operations: round trips
// with GMP-made key pairs at every key size, the ciphertext checked block by
// block against GMP, the buffer sizes and lengths, and every failure row.
// Buffers are read up to their full expected size, so a build with
// AddressSanitizer also catches one allocated too small.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>

#include "bignum/storage.h"
#include "rsa/engine.h"
#include "tests/support/fault_injection.h"
#include "tests/support/gmp_keys.h"
#include "tests/support/rsa_oracle.h"

namespace {

constexpr unsigned long long Seed = 20260314;

// One call of an entry operation; owns the buffer it hands out.
struct Call {
    int result = 12345;
    int outLength = -777;
    unsigned char* output = reinterpret_cast<unsigned char*>(&sentinel);
    static inline char sentinel = 0;

    Call() = default;
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call() {
        if (output != reinterpret_cast<unsigned char*>(&sentinel)) std::free(output);
    }
    std::string written() const { return std::string(reinterpret_cast<char*>(output), outLength); }
    bool zeroFrom(int from, int bufferBytes) const {
        for (int i = from; i < bufferBytes; ++i)
            if (output[i] != 0) return false;
        return true;
    }
};

using EntryOperation = int (*)(int, const char*, const char*, int, const unsigned char*, int*,
                               unsigned char**);

void run(Call& call, EntryOperation op, int keyBits, const std::string& modulus,
         const std::string& exponent, const std::string& input) {
    call.result = op(keyBits, modulus.c_str(), exponent.c_str(), static_cast<int>(input.size()),
                     reinterpret_cast<const unsigned char*>(input.data()), &call.outLength,
                     &call.output);
}

int cipherBytesOf(int keyBits) { return (keyBits + 7) / 8; }
int blocksOf(int length, int blockBytes) { return (length + blockBytes - 1) / blockBytes; }

std::string patternBytes(int length, int salt) {
    std::string s(length, '\0');
    for (int i = 0; i < length; ++i) s[i] = static_cast<char>((i * 37 + salt) & 0xFF);
    return s;
}

// Encrypts, checks the ciphertext against GMP block by block, decrypts, and
// checks the plaintext, its zero padding, the terminating zero and both buffers.
void expectRoundTrip(const GmpKeyPair& key, const std::string& plain) {
    const int B = cipherBytesOf(key.bits), n = B - 1, length = static_cast<int>(plain.size());
    Call encrypted;
    run(encrypted, encryptBlocks, key.bits, key.modulusHex(), key.publicHex(), plain);
    ASSERT_EQ(encrypted.result, 0);
    ASSERT_EQ(encrypted.outLength, B * blocksOf(length, n));
    EXPECT_EQ(encrypted.written(), oracleBlocks(plain, n, B, key.publicHex(), key.modulusHex()));
    EXPECT_TRUE(encrypted.zeroFrom(encrypted.outLength, length + length / n + std::max(n, 8)));

    Call decrypted;
    run(decrypted, decryptBlocks, key.bits, key.modulusHex(), key.privateHex(),
        encrypted.written());
    const int cipherLength = encrypted.outLength;
    ASSERT_EQ(decrypted.result, 0);
    ASSERT_EQ(decrypted.outLength, n * blocksOf(cipherLength, B));
    std::string padded = plain + std::string(decrypted.outLength - length, '\0');
    EXPECT_EQ(decrypted.written(), padded);
    EXPECT_TRUE(decrypted.zeroFrom(decrypted.outLength,
                                   cipherLength + cipherLength / B + std::max(B, 8)));
}

class BlockCipher : public ::testing::Test {
protected:
    static const GmpKeyPair& key(int bits) {
        static std::mt19937_64 rng(Seed);
        static std::map<int, GmpKeyPair> keys;
        auto found = keys.find(bits);
        if (found == keys.end()) found = keys.emplace(bits, makeGmpKeyPair(bits, rng)).first;
        return found->second;
    }
};

// The literal decryption is slow at the two largest sizes: one short block there.
TEST_F(BlockCipher, RoundTripsAtEveryKeySize) {
    struct Case {
        int bits;
        int length;
    };
    const Case cases[] = {{32, 10}, {33, 9}, {512, 200}, {1024, 300}, {1536, 20}, {2048, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(Seed) + " bits " + std::to_string(c.bits));
        expectRoundTrip(key(c.bits), patternBytes(c.length, c.bits));
    }
}

TEST_F(BlockCipher, HundredBytesAt512Bits) {
    const GmpKeyPair& k = key(512);
    std::string plain = patternBytes(100, 1);
    Call encrypted;
    run(encrypted, encryptBlocks, 512, k.modulusHex(), k.publicHex(), plain);
    ASSERT_EQ(encrypted.result, 0);
    EXPECT_EQ(encrypted.outLength, 128);
    EXPECT_TRUE(encrypted.zeroFrom(128, 164));

    Call decrypted;
    run(decrypted, decryptBlocks, 512, k.modulusHex(), k.privateHex(), encrypted.written());
    ASSERT_EQ(decrypted.result, 0);
    EXPECT_EQ(decrypted.outLength, 126);
    EXPECT_EQ(decrypted.written(), plain + std::string(26, '\0'));
    EXPECT_TRUE(decrypted.zeroFrom(126, 128 + 2 + 64));
}

TEST_F(BlockCipher, BlockCountsAtTheBlockBoundary) {
    const GmpKeyPair& k = key(512);
    for (int length : {63, 64}) {
        Call encrypted;
        run(encrypted, encryptBlocks, 512, k.modulusHex(), k.publicHex(), patternBytes(length, 2));
        EXPECT_EQ(encrypted.result, 0);
        EXPECT_EQ(encrypted.outLength, length == 63 ? 64 : 128);
    }
}

TEST_F(BlockCipher, EmptyInput) {
    const GmpKeyPair& k = key(512);
    Call encrypted, decrypted;
    run(encrypted, encryptBlocks, 512, k.modulusHex(), k.publicHex(), "");
    run(decrypted, decryptBlocks, 512, k.modulusHex(), k.privateHex(), "");
    EXPECT_EQ(encrypted.result, 0);
    EXPECT_EQ(encrypted.outLength, 0);
    EXPECT_TRUE(encrypted.zeroFrom(0, 63));
    EXPECT_EQ(decrypted.result, 0);
    EXPECT_EQ(decrypted.outLength, 0);
    EXPECT_TRUE(decrypted.zeroFrom(0, 64));
}

TEST_F(BlockCipher, ExponentOneCopiesBlocksIntoWiderSlots) {
    const std::string modulus = key(32).modulusHex();
    Call encrypted;
    run(encrypted, encryptBlocks, 32, modulus, "1", "ABCDE");
    ASSERT_EQ(encrypted.result, 0);
    EXPECT_EQ(encrypted.written(), std::string("ABC\0DE\0\0", 8));

    Call decrypted;
    run(decrypted, decryptBlocks, 32, modulus, "1", encrypted.written());
    ASSERT_EQ(decrypted.result, 0);
    EXPECT_EQ(decrypted.written(), std::string("ABCDE\0", 6));
    EXPECT_TRUE(decrypted.zeroFrom(6, 8 + 2 + 8));
}

TEST_F(BlockCipher, ExponentZeroGivesOneForEveryBlockAndModulus) {
    for (const std::string& modulus : {key(32).modulusHex(), std::string("0")}) {
        Call encrypted;
        run(encrypted, encryptBlocks, 32, modulus, "0", "ABCDEF");
        EXPECT_EQ(encrypted.result, 0);
        EXPECT_EQ(encrypted.written(), std::string("\1\0\0\0\1\0\0\0", 8));
    }
}

// The last, short block is completed with zero bytes and still gives n bytes.
TEST_F(BlockCipher, ShortLastCiphertextBlock) {
    const GmpKeyPair& k = key(512);
    std::string cipher = patternBytes(64 + 5, 3);
    Call decrypted;
    run(decrypted, decryptBlocks, 512, k.modulusHex(), k.privateHex(), cipher);
    ASSERT_EQ(decrypted.result, 0);
    EXPECT_EQ(decrypted.outLength, 126);
    EXPECT_EQ(decrypted.written(), oracleBlocks(cipher, 64, 63, k.privateHex(), k.modulusHex()));
}

TEST_F(BlockCipher, KeySizeBelow32WritesNothing) {
    for (EntryOperation op : {encryptBlocks, decryptBlocks}) {
        Call call;
        run(call, op, 31, "FFFF", "3", "abc");
        EXPECT_EQ(call.result, -4);
        EXPECT_EQ(call.outLength, -777);
        EXPECT_EQ(call.output, reinterpret_cast<unsigned char*>(&Call::sentinel));
    }
}

// A zero modulus (-3) and a non-hexadecimal key text (-5): nothing written, the
// buffer allocated, all zero, for the caller to release.
TEST_F(BlockCipher, KeyFailuresLeaveAZeroBuffer) {
    const GmpKeyPair& k = key(512);
    struct Case {
        std::string modulus;
        std::string exponent;
        int result;
    };
    const Case cases[] = {
        {"0", "10001", -3},
        {"12G4", "10001", -5},
        {k.modulusHex(), "1G", -5},
    };
    for (const Case& c : cases) {
        for (EntryOperation op : {encryptBlocks, decryptBlocks}) {
            SCOPED_TRACE(c.modulus + " " + c.exponent);
            Call call;
            run(call, op, 512, c.modulus, c.exponent, patternBytes(70, 4));
            EXPECT_EQ(call.result, c.result);
            EXPECT_EQ(call.outLength, 0);
            EXPECT_TRUE(call.zeroFrom(0, 70 + 1 + 63));
        }
    }
}

TEST_F(BlockCipher, OutputBufferThatCannotBeAllocated) {
    Call call;
    {
        InjectedFault fault(1);
        run(call, encryptBlocks, 32, key(32).modulusHex(), "10001", "abc");
    }
    EXPECT_EQ(call.result, -1);
    EXPECT_EQ(call.outLength, 0);
    EXPECT_EQ(call.output, nullptr);
}

// An output longer than an int can count is refused before any input is read.
TEST_F(BlockCipher, OutputTooLongForItsLengthIsRefused) {
    const unsigned char input[1] = {0};
    for (EntryOperation op : {encryptBlocks, decryptBlocks}) {
        Call call;
        call.result = op(512, "FFFF", "3", INT_MAX, input, &call.outLength, &call.output);
        EXPECT_EQ(call.result, -1);
        EXPECT_EQ(call.outLength, 0);
        EXPECT_EQ(call.output, nullptr);
    }
}

// Each allocation of a two-block encryption on one thread failing in turn:
// -1, the blocks completed before the failure in place and counted, never an
// exception.
TEST_F(BlockCipher, EveryStorageFailureIsReportedWithTheCompletedBlocks) {
    const GmpKeyPair& k = key(32);
    const std::string plain = "ABCDEF";
    const std::string expected = oracleBlocks(plain, 3, 4, k.publicHex(), k.modulusHex());
    BlockOptions oneThread;
    oneThread.threads = 1;
    auto encryptOnOneThread = [&](Call& call) {
        call.result = encryptBlocksWith(32, k.modulusHex().c_str(), k.publicHex().c_str(),
                                        static_cast<int>(plain.size()),
                                        reinterpret_cast<const unsigned char*>(plain.data()), &call.outLength,
                                        &call.output, oneThread);
    };
    long allocations = 0;
    for (int pass = 0; pass < 2; ++pass) {  // the first pass fills any cached tables
        Call call;
        long before = storage_faults::allocationsSoFar();
        encryptOnOneThread(call);
        allocations = storage_faults::allocationsSoFar() - before;
        ASSERT_EQ(call.result, 0);
    }
    bool sawFailureInSecondBlock = false;
    for (long n = 2; n <= allocations; ++n) {
        SCOPED_TRACE(n);
        Call call;
        {
            InjectedFault fault(n);
            encryptOnOneThread(call);
        }
        ASSERT_EQ(call.result, -1);
        ASSERT_TRUE(call.outLength == 0 || call.outLength == 4);
        EXPECT_EQ(call.written(), expected.substr(0, call.outLength));
        EXPECT_TRUE(call.zeroFrom(call.outLength, 6 + 2 + 8));
        sawFailureInSecondBlock |= call.outLength == 4;
    }
    EXPECT_TRUE(sawFailureInSecondBlock);
}

}  // namespace
