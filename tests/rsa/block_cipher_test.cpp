// Block encryption and decryption through the entry operations: round trips
// with GMP-made key pairs at every key size, the ciphertext checked block by
// block against GMP, the buffer sizes and lengths, and every failure row.
// Buffers are read up to their full expected size, so a build with
// AddressSanitizer also catches one allocated too small.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "bignum/storage.h"
#include "rsa/engine.h"
#include "testing/gmp_keys.h"
#include "tests/support/block_call.h"
#include "tests/support/fault_injection.h"
#include "tests/support/rsa_oracle.h"

namespace {

constexpr unsigned long long CipherSeed = 20260314;

int blocksOf(int length, int blockBytes) { return (length + blockBytes - 1) / blockBytes; }

std::string patternBytes(int length, int salt) {
    std::string s(length, '\0');
    for (int i = 0; i < length; ++i) s[i] = static_cast<char>((i * 37 + salt) & 0xFF);
    return s;
}

// Encrypts, checks the ciphertext against GMP block by block, decrypts, and
// checks the plaintext, its zero padding, the terminating zero and both buffers.
void expectRoundTrip(const GmpKeyPair& key, const std::string& plain) {
    const int B = cipherBlockBytes(key.bits), n = B - 1, length = static_cast<int>(plain.size());
    BlockCall encrypted;
    encrypted.run(encryptBlocks, key.bits, key.modulusHex(), key.publicHex(), plain);
    ASSERT_EQ(encrypted.result, 0);
    ASSERT_EQ(encrypted.outLength, B * blocksOf(length, n));
    EXPECT_EQ(encrypted.written(), oracleBlocks(plain, n, B, key.publicHex(), key.modulusHex()));
    EXPECT_TRUE(encrypted.zeroFrom(encrypted.outLength, length + length / n + std::max(n, 8)));

    BlockCall decrypted;
    decrypted.run(decryptBlocks, key.bits, key.modulusHex(), key.privateHex(),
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
    static const GmpKeyPair& key(int bits) { return sharedGmpKeyPair(bits, CipherSeed); }
};

// Every key size, with one short block at the two largest: the block loop is the
// same at every size.
TEST_F(BlockCipher, RoundTripsAtEveryKeySize) {
    struct Case {
        int bits;
        int length;
    };
    const Case cases[] = {{32, 10}, {33, 9}, {512, 200}, {1024, 300}, {1536, 20}, {2048, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(CipherSeed) + " bits " + std::to_string(c.bits));
        expectRoundTrip(key(c.bits), patternBytes(c.length, c.bits));
    }
}

TEST_F(BlockCipher, HundredBytesAt512Bits) {
    const GmpKeyPair& k = key(512);
    std::string plain = patternBytes(100, 1);
    BlockCall encrypted;
    encrypted.run(encryptBlocks, 512, k.modulusHex(), k.publicHex(), plain);
    ASSERT_EQ(encrypted.result, 0);
    EXPECT_EQ(encrypted.outLength, 128);
    EXPECT_TRUE(encrypted.zeroFrom(128, 164));

    BlockCall decrypted;
    decrypted.run(decryptBlocks, 512, k.modulusHex(), k.privateHex(), encrypted.written());
    ASSERT_EQ(decrypted.result, 0);
    EXPECT_EQ(decrypted.outLength, 126);
    EXPECT_EQ(decrypted.written(), plain + std::string(26, '\0'));
    EXPECT_TRUE(decrypted.zeroFrom(126, 128 + 2 + 64));
}

TEST_F(BlockCipher, BlockCountsAtTheBlockBoundary) {
    const GmpKeyPair& k = key(512);
    for (int length : {63, 64}) {
        BlockCall encrypted;
        encrypted.run(encryptBlocks, 512, k.modulusHex(), k.publicHex(), patternBytes(length, 2));
        EXPECT_EQ(encrypted.result, 0);
        EXPECT_EQ(encrypted.outLength, length == 63 ? 64 : 128);
    }
}

TEST_F(BlockCipher, EmptyInput) {
    const GmpKeyPair& k = key(512);
    BlockCall encrypted, decrypted;
    encrypted.run(encryptBlocks, 512, k.modulusHex(), k.publicHex(), "");
    decrypted.run(decryptBlocks, 512, k.modulusHex(), k.privateHex(), "");
    EXPECT_EQ(encrypted.result, 0);
    EXPECT_EQ(encrypted.outLength, 0);
    EXPECT_TRUE(encrypted.zeroFrom(0, 63));
    EXPECT_EQ(decrypted.result, 0);
    EXPECT_EQ(decrypted.outLength, 0);
    EXPECT_TRUE(decrypted.zeroFrom(0, 64));
}

TEST_F(BlockCipher, ExponentOneCopiesBlocksIntoWiderSlots) {
    const std::string modulus = key(32).modulusHex();
    BlockCall encrypted;
    encrypted.run(encryptBlocks, 32, modulus, "1", "ABCDE");
    ASSERT_EQ(encrypted.result, 0);
    EXPECT_EQ(encrypted.written(), std::string("ABC\0DE\0\0", 8));

    BlockCall decrypted;
    decrypted.run(decryptBlocks, 32, modulus, "1", encrypted.written());
    ASSERT_EQ(decrypted.result, 0);
    EXPECT_EQ(decrypted.written(), std::string("ABCDE\0", 6));
    EXPECT_TRUE(decrypted.zeroFrom(6, 8 + 2 + 8));
}

TEST_F(BlockCipher, ExponentZeroGivesOneForEveryBlockAndModulus) {
    for (const std::string& modulus : {key(32).modulusHex(), std::string("0")}) {
        BlockCall encrypted;
        encrypted.run(encryptBlocks, 32, modulus, "0", "ABCDEF");
        EXPECT_EQ(encrypted.result, 0);
        EXPECT_EQ(encrypted.written(), std::string("\1\0\0\0\1\0\0\0", 8));
    }
}

// The last, short block is completed with zero bytes and still gives n bytes.
TEST_F(BlockCipher, ShortLastCiphertextBlock) {
    const GmpKeyPair& k = key(512);
    std::string cipher = patternBytes(64 + 5, 3);
    BlockCall decrypted;
    decrypted.run(decryptBlocks, 512, k.modulusHex(), k.privateHex(), cipher);
    ASSERT_EQ(decrypted.result, 0);
    EXPECT_EQ(decrypted.outLength, 126);
    EXPECT_EQ(decrypted.written(), oracleBlocks(cipher, 64, 63, k.privateHex(), k.modulusHex()));
}

TEST_F(BlockCipher, KeySizeBelow32WritesNothing) {
    for (BlockOperation op : {encryptBlocks, decryptBlocks}) {
        BlockCall call;
        call.run(op, 31, "FFFF", "3", "abc");
        EXPECT_EQ(call.result, -4);
        EXPECT_EQ(call.outLength, -777);
        EXPECT_EQ(call.output, reinterpret_cast<unsigned char*>(&BlockCall::sentinel));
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
        for (BlockOperation op : {encryptBlocks, decryptBlocks}) {
            SCOPED_TRACE(c.modulus + " " + c.exponent);
            BlockCall call;
            call.run(op, 512, c.modulus, c.exponent, patternBytes(70, 4));
            EXPECT_EQ(call.result, c.result);
            EXPECT_EQ(call.outLength, 0);
            EXPECT_TRUE(call.zeroFrom(0, 70 + 1 + 63));
        }
    }
}

TEST_F(BlockCipher, OutputBufferThatCannotBeAllocated) {
    BlockCall call;
    {
        InjectedFault fault(1);
        call.run(encryptBlocks, 32, key(32).modulusHex(), "10001", "abc");
    }
    EXPECT_EQ(call.result, -1);
    EXPECT_EQ(call.outLength, 0);
    EXPECT_EQ(call.output, nullptr);
}

// An output longer than an int can count is refused before any input is read.
TEST_F(BlockCipher, OutputTooLongForItsLengthIsRefused) {
    const unsigned char input[1] = {0};
    for (BlockOperation op : {encryptBlocks, decryptBlocks}) {
        BlockCall call;
        call.result = op(512, "FFFF", "3", INT_MAX, input, &call.outLength, &call.output);
        EXPECT_EQ(call.result, -1);
        EXPECT_EQ(call.outLength, 0);
        EXPECT_EQ(call.output, nullptr);
    }
}

}  // namespace
