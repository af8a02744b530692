// Files carried through the engine in chunks of whole blocks: the same bytes as
// one engine call over the whole input for every chunk size, progress in
// bytes that reaches the input's size, cancel between and inside chunks, and
// inputs that fail or end early.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "app/dialog/streamed_blocks.h"
#include "app/files/file_record.h"
#include "testing/fake_host.h"
#include "testing/gmp_keys.h"
#include "testing/one_thread.h"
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

Streamed run(StreamOutcome (*operation)(const StreamJob&), int keyBits, const KeyTexts& key,
             MemoryInput& input, std::size_t chunkBytes, DialogHost* host = nullptr,
             std::int64_t inputBytes = -1) {
    Streamed s;
    const PreparedKey prepared(keyBits, key.modulus.c_str(), key.exponent.c_str());
    StreamJob job;
    job.key = &prepared;
    job.inputBytes = inputBytes >= 0 ? inputBytes : static_cast<std::int64_t>(input.bytes.size());
    job.read = input.reader();
    job.write = [&s](std::span<const unsigned char> bytes) { s.written.append(bytes.begin(), bytes.end()); };
    job.host = host;
    job.chunkBytes = chunkBytes;
    s.outcome = operation(job);
    return s;
}

std::string randomBytes(std::size_t size, std::mt19937_64& rng) {
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

class StreamedBlocks : public ::testing::Test {
protected:
    static const GmpKeyPair& key(int bits) { return sharedGmpKeyPair(bits, Seed); }
    static KeyTexts publicKey(const GmpKeyPair& k) { return {k.publicHex(), k.modulusHex()}; }
    static KeyTexts privateKey(const GmpKeyPair& k) { return {k.privateHex(), k.modulusHex()}; }
};

// Chunks of one and of a few blocks, and file sizes around their ends; at 32
// bits a block holds 3 bytes, so the record's size field spans chunks.
TEST_F(StreamedBlocks, EveryChunkSizeGivesTheBytesOfOneCall) {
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

                MemoryInput ciphertext{cipher};
                Streamed d = run(decryptStreamed, bits, privateKey(k), ciphertext, blocksPerChunk * B);
                EXPECT_EQ(d.outcome.result, ResultOk);
                EXPECT_EQ(d.written, plain.bytes);
            }
        }
    }
}

// Any ciphertext, with any size field, gives what one call gives: the
// payload as recordPayload cuts it, also for a short last block.
TEST_F(StreamedBlocks, ForeignCiphertextGivesThePayloadOfOneCall) {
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

TEST_F(StreamedBlocks, ProgressCountsInputBytesAndReachesTheSize) {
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
TEST_F(StreamedBlocks, CancelStopsAtTheNextBlock) {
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
TEST_F(StreamedBlocks, EngineFailureStopsTheJob) {
    MemoryInput plain{std::string(500, 'x')};
    Streamed e = run(encryptStreamed, 512, {"10001", "0"}, plain, 2 * 63);
    EXPECT_EQ(e.outcome.result, ResultArithmetic);
    EXPECT_EQ(e.written, "");
    MemoryInput cipher{std::string(500, 'x')};
    Streamed d = run(decryptStreamed, 512, {"10001", "0"}, cipher, 2 * 64);
    EXPECT_EQ(d.outcome.result, ResultArithmetic);
    EXPECT_EQ(d.written, "");
}

TEST_F(StreamedBlocks, ReadErrorsAndAPlainFileThatShrank) {
    const GmpKeyPair& k = key(512);
    MemoryInput failing{std::string(1000, 'y')};
    failing.failAt = 300;
    EXPECT_EQ(run(encryptStreamed, 512, publicKey(k), failing, 2 * 63).outcome.read, ReadOutcome::ReadFailed);
    failing.at = 0;
    EXPECT_EQ(run(decryptStreamed, 512, privateKey(k), failing, 2 * 64).outcome.read, ReadOutcome::ReadFailed);

    // The size at opening is in the first block already: fewer bytes cannot be encrypted truly.
    MemoryInput shrunk{std::string(100, 'z')};
    EXPECT_EQ(run(encryptStreamed, 512, publicKey(k), shrunk, 2 * 63, nullptr, 150).outcome.read,
              ReadOutcome::ReadFailed);
}

}  // namespace
