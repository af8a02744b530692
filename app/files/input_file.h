#pragma once
// A file opened by name for binary reading, and reading it whole into memory.
// An input is read to its end whatever size the file system reports for it:
// a file that reports no bytes (those of /proc) is read whole when it is
// opened, and a block device gives the size of the device. Character devices
// (/dev/zero, /dev/urandom, terminals) are refused: they have no end to read to.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/files/file_descriptor.h"
#include "bignum/storage.h"

// The most bytes any input may have: the record's and the engine's lengths
// are 32-bit signed ints. A file that reports no size is read at opening up to
// one byte past this; when it has more, its size() says that much and the
// callers refuse it as too large.
inline constexpr std::int64_t LargestInput = 0x7fffffff;

class InputFile {
public:
    // Opens `name` (relative names against the working directory) for reading;
    // nothing when it cannot be opened or names a directory, a FIFO, a socket
    // or a character device, or a file without a reported size cannot be
    // held in memory. Never waits for a FIFO's writer. `largestUnsized` is the
    // limit above, lowered by the tests.
    static std::optional<InputFile> open(const std::string& name, std::int64_t largestUnsized = LargestInput);

    // The file's size in bytes at opening (see above).
    std::int64_t size() const { return m_size; }
    // The opened file's device and inode: outputs are compared with it.
    const FileIdentity& identity() const { return m_identity; }
    // Reads up to `count` bytes from the file's start into `into`: the number
    // read (fewer at the end of the file), or -1 on a read error.
    std::int64_t readFromStart(unsigned char* into, std::size_t count) { return readAt(0, into, count); }
    // The same from byte `offset` of the file on.
    std::int64_t readAt(std::int64_t offset, unsigned char* into, std::size_t count);
    // Closes the file (also done silently when it goes); false when the
    // system reports a failure.
    bool close() { return m_fd.close(); }

private:
    InputFile(FileDescriptor fd, std::int64_t size, FileIdentity identity)
        : m_fd(std::move(fd)), m_size(size), m_identity(identity) {}
    bool readWhole(std::int64_t largest);

    FileDescriptor m_fd;
    std::int64_t m_size;
    FileIdentity m_identity;
    MallocBytes m_held;  // the bytes of a file without a reported size
};

// A file's bytes in memory: `length` bytes, then one zero byte that is not
// counted (it ends the bytes when they are shown as text).
struct FileBytes {
    MallocBytes bytes;
    std::size_t length = 0;
};

enum class ReadOutcome { Read, NoMemory, ReadFailed };

// Reads the file from its start into a new buffer after `prefix` reserved
// bytes (left zero). At most size() bytes are read: a file that grew is read up
// to its size at opening, one that shrank gives what is there. out.length is
// prefix plus the bytes read.
ReadOutcome readIntoMemory(InputFile& file, std::size_t prefix, FileBytes& out);
