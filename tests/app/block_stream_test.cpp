// Files carried through the engine in chunks of whole blocks: the same bytes as
// one engine call over the whole input for every chunk size, progress in
// bytes that reaches the input's size, cancel between and inside chunks, and
// inputs that fail or end early.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "app/dialog/block_calls.h"
#include "app/files/block_stream.h"
#include "app/files/ciphertext_check.h"
#include "app/files/file_record.h"
#include "testing/fake_host.h"
#include "testing/gmp_keys.h"
#include "testing/one_thread.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/progress_checks.h"
#include "tests/support/record_payload.h"
#include "tests/support/rsa_oracle.h"

namespace {

constexpr unsigned long long Seed = 20261214;

// An input held in memory, read in pieces of at most `piece` bytes (to show
// that short reads are taken up); `failAt` makes the read at that offset fail.
struct MemoryInput {
    std::string bytes;
    std::size_t at = 0;
    std::size_t piece = 1000;
    std::size_t failAt = std::string::npos;
    ReadNext reader() {
        return [this](unsigned char* into, std::size_t count) -> std::int64_t {
            if (at >= failAt) return -1;
            const std::size_t n = std::min({count, piece, bytes.size() - at});
            std::copy_n(bytes.data() + at, n, into);
            at += n;
            return static_cast<std::int64_t>(n);
        };
    }
};

struct Streamed {
    StreamOutcome outcome;
    std::string written;
};

// The input's size is given unless `adjust` changes the job.
Streamed runPrepared(StreamOutcome (*operation)(const StreamJob&), const PreparedKey& key, MemoryInput& input,
                     std::size_t chunkBytes, DialogHost* host = nullptr,
                     const std::function<void(StreamJob&)>& adjust = {}) {
    Streamed s;
    StreamJob job;
    job.key = &key;
    job.inputBytes = static_cast<std::int64_t>(input.bytes.size());
    job.read = input.reader();
    job.write = [&s](std::span<const unsigned char> bytes) {
        s.written.append(bytes.begin(), bytes.end());
        return true;
    };
    if (host != nullptr) job.options = hostByteHooks(*host);
    job.chunkBytes = chunkBytes;
    if (adjust) adjust(job);
    s.outcome = operation(job);
    return s;
}

Streamed run(StreamOutcome (*operation)(const StreamJob&), int keyBits, const KeyTexts& key,
             MemoryInput& input, std::size_t chunkBytes, DialogHost* host = nullptr,
             const std::function<void(StreamJob&)>& adjust = {}) {
    const PreparedKey prepared(keyBits, key.modulus.c_str(), key.exponent.c_str());
    return runPrepared(operation, prepared, input, chunkBytes, host, adjust);
}

std::string randomBytes(std::size_t size, std::mt19937_64& rng) {
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

class BlockStream : public ::testing::Test {
protected:
    static const GmpKeyPair& key(int bits) { return sharedGmpKeyPair(bits, Seed); }
    static KeyTexts publicKey(const GmpKeyPair& k) { return {k.publicHex(), k.modulusHex()}; }
    static KeyTexts privateKey(const GmpKeyPair& k) { return {k.privateHex(), k.modulusHex()}; }
    static const CiphertextCheck& check(int bits) {
        static std::map<int, CiphertextCheck> checks;
        return checks.try_emplace(bits, bits, key(bits).modulusHex()).first->second;
    }
};

// Chunks of one and of a few blocks, and file sizes around their ends; at 32
// bits a block holds 3 bytes, so the record's size field spans chunks.
TEST_F(BlockStream, EveryChunkSizeGivesTheBytesOfOneCall) {
    std::mt19937_64 rng(Seed);
    SCOPED_TRACE(testing::Message() << "seed " << Seed);
    for (int bits : {32, 512}) {
        const GmpKeyPair& k = key(bits);
        const int n = (bits + 7) / 8 - 1, B = n + 1;
        for (int blocksPerChunk : {1, 2, 5}) {
            for (int size : {0, 1, n - 5, n - 4, n - 3, 2 * n - 4, 5 * n - 5, 5 * n - 4, 5 * n - 3, 17 * n + 7}) {
                if (size < 0) continue;
                SCOPED_TRACE(testing::Message() << bits << " bits, " << blocksPerChunk << " blocks a chunk, "
                                                << size << " bytes");
                MemoryInput plain{randomBytes(static_cast<std::size_t>(size), rng)};
                plain.piece = 7;
                const std::string cipher = oracleBlocks(recordOf(plain.bytes), n, B, k.publicHex(), k.modulusHex());
                Streamed e = run(encryptStreamed, bits, publicKey(k), plain, blocksPerChunk * n);
                EXPECT_EQ(e.outcome.result, ResultOk);
                EXPECT_EQ(e.written, cipher);

                // Decrypted checked, with the ciphertext's size given and not
                // (a pipe's), in pieces that cut blocks.
                for (bool sized : {true, false}) {
                    MemoryInput ciphertext{cipher};
                    ciphertext.piece = static_cast<std::size_t>(B) + 5;
                    Streamed d = run(decryptStreamed, bits, privateKey(k), ciphertext, blocksPerChunk * B, nullptr,
                                     [&](StreamJob& job) {
                                         job.check = &check(bits);
                                         if (!sized) job.inputBytes = -1;
                                     });
                    EXPECT_TRUE(d.outcome.succeeded()) << (sized ? "sized" : "unsized");
                    EXPECT_EQ(d.written, plain.bytes) << (sized ? "sized" : "unsized");
                }
            }
        }
    }
}

// Any ciphertext, with any size field, gives what one call gives: the
// payload as recordPayload cuts it, also for a short last block.
TEST_F(BlockStream, ForeignCiphertextGivesThePayloadOfOneCall) {
    std::mt19937_64 rng(Seed + 1);
    const GmpKeyPair& k = key(32);
    for (int size : {3, 4, 5, 8, 40, 41, 200}) {
        for (int trial = 0; trial < 20; ++trial) {
            MemoryInput cipher{randomBytes(static_cast<std::size_t>(size), rng)};
            // Small size fields now and then, so that the payload ends inside the file.
            if (trial % 2 == 0) cipher.bytes[1] = cipher.bytes[2] = cipher.bytes[3] = 0;
            const std::string record = oracleBlocks(cipher.bytes, 4, 3, k.privateHex(), k.modulusHex());
            Streamed d = run(decryptStreamed, 32, privateKey(k), cipher, 2 * 4);
            EXPECT_EQ(d.outcome.result, ResultOk);
            EXPECT_EQ(d.written, recordPayloadText(record)) << size << " bytes, trial " << trial;
        }
    }
}

TEST_F(BlockStream, ProgressCountsInputBytesAndReachesTheSize) {
    std::mt19937_64 rng(Seed + 2);
    const GmpKeyPair& k = key(512);
    MemoryInput plain{randomBytes(63 * 10 + 20, rng)};
    FakeHost host;
    Streamed e = run(encryptStreamed, 512, publicKey(k), plain, 3 * 63, &host);
    ASSERT_EQ(e.outcome.result, ResultOk);
    const long long record = static_cast<long long>(plain.bytes.size()) + 4;
    expectByteProgressToTotal(host.progressCalls, record, ProgressSteps::AlwaysAhead);
}

// The cancel question comes before each chunk's first block and after each
// block the calling thread finishes (one thread here, so every block); the job stops with ResultCancelled after writing only whole blocks.
TEST_F(BlockStream, CancelStopsAtTheNextBlock) {
    OneThread oneThread;
    std::mt19937_64 rng(Seed + 3);
    const GmpKeyPair& k = key(512);
    MemoryInput source{randomBytes(63 * 9 + 10, rng)};  // 10 blocks with the record's size field
    const std::string cipher = oracleBlocks(recordOf(source.bytes), 63, 64, k.publicHex(), k.modulusHex());
    for (long question : {1L, 2L, 6L, 12L}) {
        SCOPED_TRACE(question);
        FakeHost host;
        host.cancelFromQuestion = question;
        MemoryInput plain{source.bytes};
        Streamed e = run(encryptStreamed, 512, publicKey(k), plain, 4 * 63, &host);
        EXPECT_EQ(e.outcome.result, ResultCancelled);
        EXPECT_EQ(e.written.size() % 64, 0u);
        EXPECT_LT(e.written.size(), cipher.size());
        EXPECT_EQ(e.written, cipher.substr(0, e.written.size()));
    }
}

// An engine failure stops the job after the blocks it delivered: a zero
// modulus fails the first block, so nothing is written. (A key text that is
// not hexadecimal never reaches a job: no prepared key holds one.)
TEST_F(BlockStream, EngineFailureStopsTheJob) {
    MemoryInput plain{std::string(500, 'x')};
    Streamed e = run(encryptStreamed, 512, {"10001", "0"}, plain, 2 * 63);
    EXPECT_EQ(e.outcome.result, ResultArithmetic);
    EXPECT_EQ(e.written, "");
    MemoryInput cipher{std::string(500, 'x')};
    Streamed d = run(decryptStreamed, 512, {"10001", "0"}, cipher, 2 * 64);
    EXPECT_EQ(d.outcome.result, ResultArithmetic);
    EXPECT_EQ(d.written, "");
}

TEST_F(BlockStream, ReadErrorsAndAPlainFileThatShrank) {
    const GmpKeyPair& k = key(512);
    MemoryInput failing{std::string(1000, 'y')};
    failing.failAt = 300;
    EXPECT_EQ(run(encryptStreamed, 512, publicKey(k), failing, 2 * 63).outcome.read, ReadOutcome::ReadFailed);
    failing.at = 0;
    EXPECT_EQ(run(decryptStreamed, 512, privateKey(k), failing, 2 * 64).outcome.read, ReadOutcome::ReadFailed);

    // The size at opening is in the first block already: fewer bytes cannot be encrypted truly.
    MemoryInput shrunk{std::string(100, 'z')};
    EXPECT_EQ(run(encryptStreamed, 512, publicKey(k), shrunk, 2 * 63, nullptr,
                  [](StreamJob& job) { job.inputBytes = 150; })
                  .outcome.read,
              ReadOutcome::ReadFailed);
}

// A checked ciphertext that is not one encryption makes is refused with its
// fault, whether its size is known first (a file) or only at its end (a
// pipe). What was written before is the start of the true plaintext: a
// refused chunk writes nothing, and a known size refuses a wrong length or
// size field before a byte is written.
TEST_F(BlockStream, ACheckedCiphertextIsRefusedWithItsFault) {
    const GmpKeyPair& k = key(512);
    const std::string plain = std::string(300, 'p');  // a record of 5 blocks
    auto encrypt = [&](const std::string& record) { return oracleBlocks(record, 63, 64, k.publicHex(), k.modulusHex()); };
    const std::string cipher = encrypt(recordOf(plain));
    std::string paddedWithX = recordOf(plain);
    paddedWithX.resize(5 * 63, 'x');
    struct Case {
        const char* what;
        std::string ciphertext;
        CiphertextFault fault;
        bool writesNothingWhenSized;
    };
    const Case cases[] = {
        {"empty", "", CiphertextFault::Empty, true},
        {"a partial last block", cipher + std::string(10, '\1'), CiphertextFault::PartialBlock, true},
        {"block 3 above the modulus", cipher.substr(0, 128) + std::string(64, '\xFF') + cipher.substr(192),
         CiphertextFault::BlockNotBelowModulus, false},
        {"a block more than the size needs", cipher + encrypt(std::string(63, '\0')), CiphertextFault::SizeMismatch, true},
        {"cut after two blocks", cipher.substr(0, 128), CiphertextFault::SizeMismatch, true},
        {"padding that is not zero", encrypt(paddedWithX), CiphertextFault::NonZeroPadding, false},
    };
    for (const Case& c : cases) {
        for (bool sized : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (sized ? ", sized" : ", unsized"));
            MemoryInput input{c.ciphertext};
            Streamed d = run(decryptStreamed, 512, privateKey(k), input, 64, nullptr, [&](StreamJob& job) {
                job.check = &check(512);
                if (!sized) job.inputBytes = -1;
            });
            EXPECT_EQ(d.outcome.fault, c.fault);
            EXPECT_FALSE(d.outcome.succeeded());
            EXPECT_EQ(d.written, plain.substr(0, d.written.size()));
            if (sized && c.writesNothingWhenSized) {
                EXPECT_EQ(d.written, "");
            }
            if (c.fault == CiphertextFault::BlockNotBelowModulus) {
                EXPECT_EQ(d.outcome.faultBlock, 3);
            }
            if (c.fault == CiphertextFault::PartialBlock) {
                EXPECT_EQ(d.outcome.inputRead, 330);
            }
        }
    }
}

// Every allocation of a streamed job, the chunk buffer's first and each
// engine call's output, may fail: the job then reports it, and what it wrote
// is whole output from the start.
TEST_F(BlockStream, AFailedAllocationIsReportedAndWritesOnlyWholeOutput) {
    OneThread oneThread;
    std::mt19937_64 rng(Seed + 4);
    const GmpKeyPair& k = key(512);
    const std::string plain = randomBytes(63 * 4 + 9, rng);
    const std::string cipher = oracleBlocks(recordOf(plain), 63, 64, k.publicHex(), k.modulusHex());
    struct Direction {
        StreamOutcome (*operation)(const StreamJob&);
        KeyTexts key;
        std::string input, output;
        std::size_t chunk;
    };
    for (const Direction& d : {Direction{encryptStreamed, publicKey(k), plain, cipher, 2 * 63},
                               Direction{decryptStreamed, privateKey(k), cipher, plain, 2 * 64}}) {
        // The key is prepared before: a job only uses it.
        const PreparedKey prepared(512, d.key.modulus.c_str(), d.key.exponent.c_str());
        Streamed s;
        const long allocations = sweepAllocations(
            [&] {
                MemoryInput input{d.input};
                s = runPrepared(d.operation, prepared, input, d.chunk);
                return !s.outcome.succeeded();
            },
            [] {},
            [&](bool failed) {
                if (failed) {
                    EXPECT_TRUE(s.outcome.result == ResultNoMemory || s.outcome.read == ReadOutcome::NoMemory);
                }
                EXPECT_EQ(s.written, d.output.substr(0, failed ? s.written.size() : d.output.size()));
            });
        EXPECT_GT(allocations, 1);
    }
}

}  // namespace
