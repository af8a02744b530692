#pragma once
// The payload: a 16-byte nonce, then the plaintext in chunks of 64 KiB, each
// sealed with ChaCha20-Poly1305 under HKDF-SHA-256(file key, nonce,
// "payload"). A chunk's 12-byte AEAD nonce is its index as an 11-byte
// big-endian counter and a last byte of 1 for the final chunk, 0 before it.
// The final chunk may be shorter than 64 KiB; it is empty only when the
// whole payload is.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/files/age/byte_io.h"
#include "app/files/age/secret.h"
#include "app/files/age/symmetric.h"

namespace age {

constexpr std::size_t PayloadNonceBytes = 16;
constexpr std::size_t ChunkBytes = 64 * 1024;
constexpr std::size_t SealedChunkBytes = ChunkBytes + ChaCha20Poly1305::TagBytes;

// Writes a payload to a sink as the plaintext comes. Memory: two chunks.
class PayloadWriter {
public:
    // Draws the payload's nonce and writes it.
    PayloadWriter(const FileKey& fileKey, ByteSink& out);
    ~PayloadWriter();

    void write(std::span<const unsigned char> plain);
    // Seals and writes the final chunk; nothing may be written after it.
    void finish();

private:
    // Seals the buffered plaintext as chunk counter_ and writes it.
    void sealChunk(bool final);

    ByteSink& out_;
    std::unique_ptr<ChaCha20Poly1305> aead_;
    std::vector<unsigned char> plain_;
    std::vector<unsigned char> sealed_;
    std::size_t filled_ = 0;
    std::uint64_t counter_ = 0;
};

// Reads a payload from a source a chunk at a time, and gives each chunk's
// plaintext only after the chunk authenticated. Memory: two chunks.
class PayloadReader {
public:
    // Reads the nonce; throws Failure(Truncated) when the input ends first.
    PayloadReader(const FileKey& fileKey, ByteSource& in);
    ~PayloadReader();

    // The next chunk's plaintext, valid until the next call; called while
    // !finished(). Throws Failure: Damaged or DamagedOrCut (with the chunk's
    // number), Truncated (the input ends before a final chunk), EmptyLastChunk,
    // DataAfterEnd.
    std::span<const unsigned char> next();

    // Whether the final chunk was given (and nothing follows it).
    bool finished() const { return finished_; }

private:
    bool openChunk(std::span<const unsigned char> sealed, bool final);

    ByteSource& in_;
    std::unique_ptr<ChaCha20Poly1305> aead_;
    // Room for a sealed chunk and one byte more, which tells whether the
    // input goes on after it; that byte starts the next chunk.
    std::vector<unsigned char> sealed_;
    std::size_t carried_ = 0;
    std::vector<unsigned char> plain_;
    std::uint64_t counter_ = 0;
    bool finished_ = false;
};

}  // namespace age
