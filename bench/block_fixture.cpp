/*
 * Builds, once per process, the data the block benchmarks share: a key seeded from the key size, a
 * random file, its length-prefixed record and that record's ciphertext, checked by decrypting it
 * back. It also wraps one call of an engine entry operation so that the caller gets a string and
 * the program stops on any failure.
 */
#include "bench/block_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "rsa/engine.h"

namespace {

// The prefix is the file's size in four little-endian bytes: a 1 MiB file (0x100000 bytes) gets 00
// 00 10 00 before its bytes.
std::string recordOf(const std::string& file) {
    std::string record(4, '\0');
    for (int i = 0; i < 4; ++i) record[i] = static_cast<char>((file.size() >> (8 * i)) & 0xFF);
    return record + file;
}

BlockFixture makeFixture() {
    // Seeding with KeyBits gives the same key and file on every run; the file's bytes come from
    // the same generator after the key, so making the key first is part of what fixes them.
    std::mt19937_64 rng(BlockFixture::KeyBits);
    BlockFixture f;
    f.key = makeGmpKeyPair(BlockFixture::KeyBits, rng);
    f.file.resize(BlockFixture::FileBytes);
    for (char& c : f.file) c = static_cast<char>(rng());
    f.record = recordOf(f.file);
    f.ciphertext = runEntry(encryptBlocks, f.key.modulusHex(), f.key.publicHex(), f.record);
    // Only the first record.size() bytes of the decryption are compared, so bytes the output may
    // carry after the record do not count.
    if (runEntry(decryptBlocks, f.key.modulusHex(), f.key.privateHex(), f.ciphertext)
            .compare(0, f.record.size(), f.record) != 0) {
        std::fprintf(stderr, "block round trip failed\n");
        std::exit(1);
    }
    return f;
}

}  // namespace

std::shared_ptr<const BlockFixture> blockFixture() {
    // A function-local static is made on the first call only, and its initialisation is
    // thread-safe; later calls share the same fixture.
    static const std::shared_ptr<const BlockFixture> fixture =
        std::make_shared<const BlockFixture>(makeFixture());
    return fixture;
}

std::string runEntry(BlockOperation op, const std::string& modulusHex, const std::string& exponentHex,
                     const std::string& input) {
    int outLength = 0;
    unsigned char* output = nullptr;
    // The operation allocates `output`, which is released here with free after it is copied.
    int result = op(BlockFixture::KeyBits, modulusHex.c_str(), exponentHex.c_str(),
                    static_cast<int>(input.size()), reinterpret_cast<const unsigned char*>(input.data()),
                    &outLength, &output);
    // The output is copied and freed before the exit check, so a failed call releases it too.
    std::string written = result == 0 ? std::string(reinterpret_cast<char*>(output), outLength) : "";
    std::free(output);
    if (result != 0) {
        std::fprintf(stderr, "entry operation failed with %d\n", result);
        std::exit(1);
    }
    return written;
}
