#pragma once
// Encryption and decryption of a file in chunks of whole blocks: each chunk is
// read, carried through the engine and written before the next, so memory
// stays bounded whatever the file's size. Blocks are independent, so the bytes
// written are those of one engine call over the whole input.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "app/dialog/block_calls.h"
#include "app/files/input_file.h"
#include "rsa/prepared_key.h"

class CiphertextCheck;
class DialogHost;

// Reads the next bytes of the input, up to count: the number read (0 at its
// end), or -1 on a read error.
using ReadNext = std::function<std::int64_t(unsigned char* into, std::size_t count)>;
// Writes bytes after those written before.
using WriteNext = std::function<void(std::span<const unsigned char> bytes)>;

// About this many input bytes go through the engine at a time.
constexpr std::size_t StreamChunkBytes = std::size_t{4} << 20;

struct StreamJob {
    const PreparedKey* key = nullptr;  // shared by every chunk
    std::int64_t inputBytes = 0;  // the input file's size at opening: the bytes it must give
    ReadNext read;
    WriteNext write;
    DialogHost* host = nullptr;  // progress in bytes of the input, and the cancel question
    // Decryption: when set, the ciphertext must be whole blocks below the
    // modulus that decrypt to a record as encryption makes it.
    const CiphertextCheck* check = nullptr;
    std::size_t chunkBytes = StreamChunkBytes;
};

// How a streamed job ended: the engine's result code (ResultCancelled when the
// user stopped it), whether the input was read, and whether the check refused
// the ciphertext. A job stops at the first chunk that does not succeed.
struct StreamOutcome {
    int result = 0;
    ReadOutcome read = ReadOutcome::Read;  // NoMemory: no chunk buffer; ReadFailed: an error, or fewer bytes
    bool refused = false;
    bool succeeded() const { return result == 0 && read == ReadOutcome::Read && !refused; }
};

// Encrypts the length-prefixed record of the input file (its size at opening,
// then its bytes).
StreamOutcome encryptStreamed(const StreamJob& job);

// Decrypts the input file and writes the bytes the record's size field
// announces (as recordPayload takes them).
StreamOutcome decryptStreamed(const StreamJob& job);
