/*
 * Encrypts or decrypts a file one chunk at a time through read and write callbacks, so only one
 * chunk-sized buffer is held. Encryption builds a record in front of the file bytes: a size field
 * made from job.inputBytes, followed by the bytes themselves. Decryption passes each decrypted
 * chunk to PayloadFilter, which drops the size field and anything past the announced length. When
 * job.check is set, decryption refuses input that is not whole cipher blocks, a block that does
 * not fit, or a record that encryption could not have made.
 */
#include "app/dialog/streamed_blocks.h"

#include <algorithm>
#include <cstdlib>

#include "app/dialog/dialog_host.h"
#include "app/files/ciphertext_check.h"
#include "app/files/record_size.h"
#include "rsa/block_layout.h"
#include "rsa/engine.h"

namespace {

// Chunks hold whole input blocks, at least one.
std::size_t chunkOf(std::size_t wanted, int blockBytes) {
    const std::size_t block = static_cast<std::size_t>(std::max(blockBytes, 1));
    // Rounds down to whole blocks but never below one: wanting 1000 bytes with 117-byte blocks
    // gives 936, and wanting 50 gives 117. A block size of zero or less counts as 1.
    return std::max(wanted / block, std::size_t{1}) * block;
}

// Fills `into` with `count` bytes: false on a read error or an early end.
bool readFully(const ReadNext& read, unsigned char* into, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        const std::int64_t got = read(into + filled, count - filled);
        // A return of zero or less ends the read, so a file shorter than its expected length fails
        // here rather than looping.
        if (got <= 0) return false;
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

BlockOptions chunkHooks(DialogHost* host, std::int64_t before, std::int64_t total, int inBytes) {
    // Without a host the blocks run with default options. With a host, the hooks receive the
    // chunk's offset and the job's total.
    return host != nullptr ? hostHooks(*host, before, total, inBytes) : BlockOptions{};
}

bool everyBlockFits(const CiphertextCheck& check, const unsigned char* bytes, std::size_t count) {
    // decryptStreamed calls this only for checked input that is a whole number of cipher blocks,
    // read in chunks that are multiples of the block, so each chunk covers whole blocks.
    for (std::size_t at = 0; at < count; at += check.blockBytes())
        if (!check.blockFits(bytes + at)) return false;
    return true;
}

// Hands the decrypted record on chunk by chunk, keeping only the payload:
// byte 4 up to 4 + L of the record, L its first four bytes (the end a 32-bit
// sum, as recordPayload takes it). For a checked ciphertext it also tells
// whether the record is one encryption makes: L fits the record's length and
// every byte after the payload is zero.
class PayloadFilter {
public:
    PayloadFilter(const WriteNext& write, std::uint64_t recordBytes, int keyBits)
        : m_write(write), m_recordBytes(recordBytes), m_keyBits(keyBits) {}

    void take(const unsigned char* bytes, std::size_t count) {
        const std::uint64_t start = m_offset;
        m_offset += count;
        std::size_t i = 0;
        // The size field can be split across calls, so its bytes are collected until
        // RecordSizeField of them have arrived.
        for (; i < count && m_headerBytes < RecordSizeField; ++i) m_header[m_headerBytes++] = bytes[i];
        if (m_headerBytes < RecordSizeField) return;
        // i > 0 only in the call that completes the field, so the size is read and judged once.
        // announcedSizeFits compares it with the plaintext capacity of all the blocks.
        if (i > 0) {
            m_size = recordSizeOf(m_header);
            m_sound = announcedSizeFits(m_size, m_recordBytes, m_keyBits);
        }
        // A size of 2^32 - 4 or more wraps to an end before the payload.
        const std::uint32_t end32 = static_cast<std::uint32_t>(RecordSizeField) + m_size;
        const std::uint64_t end = end32 <= static_cast<std::uint32_t>(RecordSizeField) ? RecordSizeField : end32;
        const std::uint64_t from = std::max<std::uint64_t>(start, RecordSizeField);
        const std::uint64_t to = std::min<std::uint64_t>(m_offset, end);
        // With a size of 10, end is 14. A first chunk covering offsets 0 to 100 writes bytes 4 to
        // 13, and bytes 14 to 99 must be zero for the record to stay sound.
        if (from < to) m_write({bytes + (from - start), static_cast<std::size_t>(to - from)});
        for (std::uint64_t at = std::max(start, end); at < m_offset; ++at) m_sound &= bytes[at - start] == 0;
    }
    bool sound() const { return m_sound; }

private:
    // The filter keeps a reference to the job's callback, so it must not outlive the job.
    const WriteNext& m_write;
    const std::uint64_t m_recordBytes;
    const int m_keyBits;
    std::uint64_t m_offset = 0;
    int m_headerBytes = 0;
    unsigned char m_header[RecordSizeField] = {};
    std::uint32_t m_size = 0;
    bool m_sound = true;
};

}  // namespace

StreamOutcome encryptStreamed(const StreamJob& job) {
    StreamOutcome outcome;
    const int plainBytes = plainBlockBytes(job.key->keyBits());
    // An empty file still produces one record holding only the size field.
    const std::int64_t recordBytes = job.inputBytes + RecordSizeField;
    const std::size_t chunk = chunkOf(job.chunkBytes, plainBytes);
    MallocBytes buffer(static_cast<unsigned char*>(std::malloc(chunk)));
    if (!buffer) return {ResultNoMemory, ReadOutcome::NoMemory};

    for (std::int64_t at = 0; at < recordBytes;) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::int64_t>(recordBytes - at, chunk));
        // The record's size field: its bytes that fall into this chunk.
        std::size_t header = 0;
        for (; at + static_cast<std::int64_t>(header) < RecordSizeField && header < length; ++header)
            buffer[header] = recordSizeByte(static_cast<std::uint32_t>(job.inputBytes), static_cast<int>(at + header));
        if (!readFully(job.read, buffer.get() + header, length - header)) {
            outcome.read = ReadOutcome::ReadFailed;
            return outcome;
        }
        const BlockOutput output = encryptWithKey(*job.key, buffer.get(), static_cast<int>(length),
                                                  chunkHooks(job.host, at, recordBytes, plainBytes));
        job.write({output.bytes.get(), static_cast<std::size_t>(output.length)});
        outcome.result = output.result;
        // Output from each chunk is handed to write before its result is checked, and the loop
        // stops at the first result that is not ResultOk.
        if (output.result != ResultOk) return outcome;
        at += static_cast<std::int64_t>(length);
    }
    return outcome;
}

StreamOutcome decryptStreamed(const StreamJob& job) {
    StreamOutcome outcome;
    const int keyBits = job.key->keyBits();
    const int cipherBytes = cipherBlockBytes(keyBits);
    // Checked input that is empty or not a whole number of cipher blocks is refused before any
    // buffer is allocated or byte is read.
    if (job.check != nullptr && (job.inputBytes <= 0 || job.inputBytes % cipherBytes != 0)) {
        outcome.refused = true;
        return outcome;
    }
    const std::size_t chunk = chunkOf(job.chunkBytes, cipherBytes);
    MallocBytes buffer(static_cast<unsigned char*>(std::malloc(chunk)));
    if (!buffer) return {ResultNoMemory, ReadOutcome::NoMemory};

    // Rounding up covers a trailing partial block in unchecked input. The filter's capacity is
    // those blocks times the plaintext block size.
    const std::uint64_t blocks = static_cast<std::uint64_t>(job.inputBytes + cipherBytes - 1) / cipherBytes;
    PayloadFilter payload(job.write, blocks * static_cast<std::uint64_t>(plainBlockBytes(keyBits)), keyBits);
    for (std::int64_t at = 0; at < job.inputBytes;) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::int64_t>(job.inputBytes - at, chunk));
        if (!readFully(job.read, buffer.get(), length)) {
            outcome.read = ReadOutcome::ReadFailed;
            return outcome;
        }
        if (job.check != nullptr && !everyBlockFits(*job.check, buffer.get(), length)) {
            outcome.refused = true;
            return outcome;
        }
        const BlockOutput output = decryptWithKey(*job.key, buffer.get(), static_cast<int>(length),
                                                  chunkHooks(job.host, at, job.inputBytes, cipherBytes));
        payload.take(output.bytes.get(), static_cast<std::size_t>(output.length));
        outcome.result = output.result;
        if (output.result != ResultOk) return outcome;
        // Soundness is tested after every chunk, so a bad announced size stops the job at the
        // first chunk that completes the size field. Payload from earlier chunks has already been
        // passed to write by then.
        if (job.check != nullptr && !payload.sound()) {
            outcome.refused = true;
            return outcome;
        }
        at += static_cast<std::int64_t>(length);
    }
    return outcome;
}
