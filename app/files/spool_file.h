#pragma once
// Where an encryption keeps an input whose size is known only at its end (a
// pipe, a FIFO): the record's first bytes hold that size, so nothing can be
// written before the input ends. The bytes wait in a private temporary file,
// never in memory, and the size limit is met as soon as it is passed.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/files/block_stream.h"
#include "app/files/file_descriptor.h"

// A temporary file in $TMPDIR (else /tmp), owner-only (0600) and without a
// name from the start (or unlinked right after it was made), so that it goes
// with its descriptor on every exit, a signal's too.
class SpoolFile {
public:
    // Nothing, with errno set, when no such file can be made.
    static std::optional<SpoolFile> create();

    // Appends bytes; false with errno set when the file system refused them.
    bool append(const unsigned char* bytes, std::size_t count);
    std::int64_t size() const { return m_size; }
    // Reads the bytes from the start, in the manner of ReadNext.
    ReadNext reader() const;

private:
    explicit SpoolFile(FileDescriptor fd) : m_fd(std::move(fd)) {}

    FileDescriptor m_fd;
    std::int64_t m_size = 0;
};

struct SpoolOutcome {
    enum Kind { Spooled, TooLarge, ReadFailed, WriteFailed, NoMemory } kind = Spooled;
    int error = 0;  // errno of a failed read or write
};

// Copies the input to its end into the spool, stopping as soon as it holds
// more than `largest` bytes.
SpoolOutcome spoolInput(const ReadNext& read, std::int64_t largest, SpoolFile& spool,
                        std::size_t chunkBytes = StreamChunkBytes);
