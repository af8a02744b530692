#include "app/files/block_stream.h"

#include <algorithm>
#include <cstring>

#include "app/files/ciphertext_check.h"
#include "app/files/record_size.h"
#include "bignum/storage.h"
#include "rsa/block_layout.h"
#include "rsa/engine.h"

namespace {

// Chunks hold whole input blocks, at least one.
std::size_t chunkOf(std::size_t wanted, int blockBytes) {
    const std::size_t block = static_cast<std::size_t>(std::max(blockBytes, 1));
    return std::max(wanted / block, std::size_t{1}) * block;
}

// The chunk buffer, through the engine's allocation primitive (where the tests
// inject failures).
MallocBytes chunkBuffer(std::size_t bytes) { return MallocBytes(static_cast<unsigned char*>(allocateBytes(bytes))); }

// Fills `into` with `count` bytes: false on a read error or an early end.
bool readFully(const ReadNext& read, unsigned char* into, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        const std::int64_t got = read(into + filled, count - filled);
        if (got <= 0) return false;
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

// The job's hooks for one engine call over the input bytes from `before` on,
// inBytes to a block: progress in bytes of the whole input.
BlockOptions chunkOptions(const BlockOptions& job, std::int64_t before, std::int64_t total, int inBytes) {
    BlockOptions options;
    options.threads = job.threads;
    options.cancelRequested = job.cancelRequested;
    if (job.progress)
        options.progress = [&job, before, total, inBytes](long long done, long long) {
            const std::int64_t bytes = before + done * inBytes;
            job.progress(total > 0 ? std::min(bytes, total) : bytes, std::max<std::int64_t>(total, 0));
        };
    return options;
}

// Hands the decrypted record on chunk by chunk, keeping only the payload:
// byte 4 up to 4 + L of the record, L its first four bytes (the end a 32-bit
// sum, as recordPayload takes it). For a checked ciphertext it also tells
// whether the record is one encryption makes: 4 + L needs all its blocks and
// every byte after the payload is zero. A chunk found faulty writes nothing.
class PayloadFilter {
public:
    // expectedRecord: the record's length when the ciphertext's is known, else 0.
    PayloadFilter(const WriteNext& write, int keyBits, bool checked, std::uint64_t expectedRecord)
        : m_write(write),
          m_plainBlock(static_cast<std::uint64_t>(plainBlockBytes(keyBits))),
          m_checked(checked),
          m_expectedRecord(expectedRecord) {}

    // False when the output failed.
    bool take(const unsigned char* bytes, std::size_t count) {
        const std::uint64_t start = m_offset;
        for (std::size_t i = 0; i < count && m_headerBytes < RecordSizeField; ++i) m_header[m_headerBytes++] = bytes[i];
        m_offset += count;
        if (m_headerBytes < RecordSizeField) return true;
        m_size = recordSizeOf(m_header);
        if (m_checked && (m_fault = faultIn(bytes, start)) != CiphertextFault::None) return true;
        // A size of 2^32 - 4 or more wraps to an end before the payload.
        const std::uint32_t end32 = static_cast<std::uint32_t>(RecordSizeField) + m_size;
        const std::uint64_t end = end32 <= static_cast<std::uint32_t>(RecordSizeField) ? RecordSizeField : end32;
        const std::uint64_t from = std::max<std::uint64_t>(start, RecordSizeField);
        const std::uint64_t to = std::min<std::uint64_t>(m_offset, end);
        return from >= to || m_write({bytes + (from - start), static_cast<std::size_t>(to - from)});
    }

    // The fault found so far; at the input's end, also a record cut short.
    CiphertextFault fault() const { return m_fault; }
    CiphertextFault faultAtEnd() const {
        if (m_fault != CiphertextFault::None) return m_fault;
        return m_headerBytes < RecordSizeField || m_offset != recordNeeded() ? CiphertextFault::SizeMismatch
                                                                              : CiphertextFault::None;
    }

private:
    std::uint64_t needed() const { return std::uint64_t{m_size} + RecordSizeField; }
    // The whole blocks that hold 4 + L bytes, as encryption cuts the record.
    std::uint64_t recordNeeded() const { return (needed() + m_plainBlock - 1) / m_plainBlock * m_plainBlock; }

    CiphertextFault faultIn(const unsigned char* bytes, std::uint64_t start) const {
        if (m_offset > recordNeeded() || (m_expectedRecord != 0 && m_expectedRecord != recordNeeded()))
            return CiphertextFault::SizeMismatch;
        for (std::uint64_t at = std::max(start, needed()); at < m_offset; ++at)
            if (bytes[at - start] != 0) return CiphertextFault::NonZeroPadding;
        return CiphertextFault::None;
    }

    const WriteNext& m_write;
    const std::uint64_t m_plainBlock;
    const bool m_checked;
    const std::uint64_t m_expectedRecord;
    std::uint64_t m_offset = 0;
    int m_headerBytes = 0;
    unsigned char m_header[RecordSizeField] = {};
    std::uint32_t m_size = 0;
    CiphertextFault m_fault = CiphertextFault::None;
};

// The ciphertext refused before a byte is read: known to be empty or not
// whole blocks.
CiphertextFault faultOfLength(std::int64_t length, int cipherBytes) {
    if (length == 0) return CiphertextFault::Empty;
    return length % cipherBytes != 0 ? CiphertextFault::PartialBlock : CiphertextFault::None;
}

// The first block of `count` bytes not below the modulus (from 0), or -1.
std::int64_t firstUnfitBlock(const CiphertextCheck& check, const unsigned char* bytes, std::size_t count) {
    for (std::size_t at = 0; at < count; at += check.blockBytes())
        if (!check.blockFits(bytes + at)) return static_cast<std::int64_t>(at / check.blockBytes());
    return -1;
}

StreamOutcome refused(CiphertextFault fault, std::int64_t inputRead, std::int64_t block = 0) {
    StreamOutcome outcome;
    outcome.fault = fault;
    outcome.inputRead = inputRead;
    outcome.faultBlock = block;
    return outcome;
}

}  // namespace

StreamOutcome encryptStreamed(const StreamJob& job) {
    StreamOutcome outcome;
    const int plainBytes = plainBlockBytes(job.key->keyBits());
    const std::int64_t recordBytes = job.inputBytes + RecordSizeField;
    const std::size_t chunk = chunkOf(job.chunkBytes, plainBytes);
    const MallocBytes buffer = chunkBuffer(chunk);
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
        outcome.inputRead += static_cast<std::int64_t>(length - header);
        const BlockOutput output = encryptWithKey(*job.key, buffer.get(), static_cast<int>(length),
                                                  chunkOptions(job.options, at, recordBytes, plainBytes));
        outcome.writeFailed = !job.write({output.bytes.get(), static_cast<std::size_t>(output.length)});
        outcome.result = output.result;
        if (output.result != ResultOk || outcome.writeFailed) return outcome;
        at += static_cast<std::int64_t>(length);
    }
    return outcome;
}

StreamOutcome decryptStreamed(const StreamJob& job) {
    const int keyBits = job.key->keyBits();
    const int cipherBytes = cipherBlockBytes(keyBits);
    const bool sized = job.inputBytes >= 0;
    if (job.check != nullptr && sized && faultOfLength(job.inputBytes, cipherBytes) != CiphertextFault::None)
        return refused(faultOfLength(job.inputBytes, cipherBytes), job.inputBytes);
    const std::size_t chunk = chunkOf(job.chunkBytes, cipherBytes);
    const MallocBytes buffer = chunkBuffer(chunk);
    if (!buffer) return {ResultNoMemory, ReadOutcome::NoMemory};

    const std::uint64_t expectedRecord =
        sized ? static_cast<std::uint64_t>(job.inputBytes / cipherBytes) * plainBlockBytes(keyBits) : 0;
    PayloadFilter payload(job.write, keyBits, job.check != nullptr, expectedRecord);
    StreamOutcome outcome;
    std::int64_t& at = outcome.inputRead;  // bytes decrypted so far
    std::size_t held = 0;                  // bytes read after those
    for (bool ended = false; !ended;) {
        const std::int64_t got = job.read(buffer.get() + held, chunk - held);
        if (got < 0) {
            outcome.read = ReadOutcome::ReadFailed;
            return outcome;
        }
        ended = got == 0;
        held += static_cast<std::size_t>(got);
        // Whole blocks go on as they come; a last partial block at the end.
        const std::size_t length = ended ? held : held / static_cast<std::size_t>(cipherBytes) * cipherBytes;
        if (length == 0) continue;
        if (job.check != nullptr) {
            if (ended && length % static_cast<std::size_t>(cipherBytes) != 0)
                return refused(CiphertextFault::PartialBlock, at + static_cast<std::int64_t>(length));
            const std::int64_t unfit = firstUnfitBlock(*job.check, buffer.get(), length);
            if (unfit >= 0) return refused(CiphertextFault::BlockNotBelowModulus, at, at / cipherBytes + unfit + 1);
        }
        const BlockOutput output = decryptWithKey(*job.key, buffer.get(), static_cast<int>(length),
                                                  chunkOptions(job.options, at, sized ? job.inputBytes : 0, cipherBytes));
        outcome.writeFailed = !payload.take(output.bytes.get(), static_cast<std::size_t>(output.length));
        outcome.result = output.result;
        if (output.result != ResultOk || outcome.writeFailed) return outcome;
        if (payload.fault() != CiphertextFault::None) return refused(payload.fault(), at);
        at += static_cast<std::int64_t>(length);
        held -= length;
        std::memmove(buffer.get(), buffer.get() + length, held);
    }
    if (job.check != nullptr) {
        if (at == 0) return refused(CiphertextFault::Empty, 0);
        if (payload.faultAtEnd() != CiphertextFault::None) return refused(payload.faultAtEnd(), at);
    }
    return outcome;
}
