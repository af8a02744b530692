#pragma once
// Encryption and decryption of an input in chunks of whole blocks: each chunk
// is read, carried through the engine and written before the next, so memory
// stays bounded whatever the input's size, and a decryption's output moves on
// as its input comes. Blocks are independent, so the bytes written are those
// of one engine call over the whole input. Both front ends use it: the
// window's quiet handlers and batch, and tessarin-cli.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "app/files/input_file.h"
#include "rsa/block_output.h"
#include "rsa/prepared_key.h"

class CiphertextCheck;

// Reads the next bytes of the input, up to count: what has arrived (at least
// one byte unless the input ended), 0 at its end, or -1 on a read error.
using ReadNext = std::function<std::int64_t(unsigned char* into, std::size_t count)>;
// Writes bytes after those written before; false when the output failed,
// which stops the job.
using WriteNext = std::function<bool(std::span<const unsigned char> bytes)>;

// About this many input bytes go through the engine at a time.
constexpr std::size_t StreamChunkBytes = std::size_t{4} << 20;

struct StreamJob {
    const PreparedKey* key = nullptr;  // shared by every chunk
    // The bytes the input holds: an encryption's record announces them and
    // the input must give them. A decryption reads to the input's end and
    // takes -1 for an input whose size is not known beforehand (a pipe).
    std::int64_t inputBytes = -1;
    ReadNext read;
    WriteNext write;
    // progress(done, total) in bytes of the input (total 0 when unknown),
    // cancelRequested asked between and inside chunks, and the thread count.
    BlockOptions options;
    // Decryption: when set, the ciphertext must be whole blocks below the
    // modulus that decrypt to a record as encryption makes it.
    const CiphertextCheck* check = nullptr;
    std::size_t chunkBytes = StreamChunkBytes;
};

// Why a checked ciphertext was refused.
enum class CiphertextFault {
    None,
    Empty,                 // no bytes at all
    PartialBlock,          // its length is not whole blocks
    BlockNotBelowModulus,  // no encryption with this key writes such a block
    SizeMismatch,          // the record's size field does not fit the blocks
    NonZeroPadding,        // bytes after the file's bytes are not zero
};

// How a streamed job ended: the engine's result code (ResultCancelled when
// stopped), whether the input was read and the output taken, and whether the
// check refused the ciphertext. A job stops at the first chunk that does not
// succeed; a refused chunk writes nothing.
struct StreamOutcome {
    int result = 0;
    ReadOutcome read = ReadOutcome::Read;  // NoMemory: no chunk buffer; ReadFailed: an error, or fewer bytes
    bool writeFailed = false;
    CiphertextFault fault = CiphertextFault::None;
    std::int64_t inputRead = 0;   // input bytes read (for a partial block: the input's length)
    std::int64_t faultBlock = 0;  // BlockNotBelowModulus: which block, from 1
    bool succeeded() const {
        return result == 0 && read == ReadOutcome::Read && !writeFailed && fault == CiphertextFault::None;
    }
};

// Encrypts the length-prefixed record of the input (inputBytes, then its
// bytes).
StreamOutcome encryptStreamed(const StreamJob& job);

// Decrypts the input to its end and writes the bytes the record's size field
// announces (as recordPayload takes them).
StreamOutcome decryptStreamed(const StreamJob& job);
