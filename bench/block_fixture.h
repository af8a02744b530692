#pragma once
// The 2048-bit key and the 1 MiB file that the block rows and the file handler
// row share: the file's length-prefixed record (a 4-byte little-endian size,
// then the bytes) and its ciphertext, so that every row works on the same bytes.

#include <memory>
#include <string>

#include "rsa/block_layout.h"
#include "testing/gmp_keys.h"

struct BlockFixture {
    static constexpr int KeyBits = 2048;
    static constexpr int CipherBlockBytes = cipherBlockBytes(KeyBits);
    static constexpr int PlainBlockBytes = plainBlockBytes(KeyBits);
    static constexpr int FileBytes = 1 << 20;

    GmpKeyPair key;
    std::string file;        // FileBytes seeded random bytes
    std::string record;      // what encryptBlocks takes
    std::string ciphertext;  // what encryptBlocks gave, checked to decrypt back

    int blocks() const { return static_cast<int>(ciphertext.size()) / CipherBlockBytes; }
};

// Made on first use (seeded, so every run times the same bytes), then shared.
// Exits the program when the engine's round trip fails.
std::shared_ptr<const BlockFixture> blockFixture();

// One call of an entry operation with the fixture's key size on `input`; its
// output, which is released. Exits the program on a result other than 0.
std::string runEntry(BlockOperation op, const std::string& modulusHex, const std::string& exponentHex,
                     const std::string& input);
