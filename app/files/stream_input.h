#pragma once
// An input read front to back once: a regular file, a FIFO, a pipe (also
// process substitution, /dev/stdin) or a character device. The command line
// takes every such input; the window opens its files with InputFile, which
// refuses what has no size of its own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/files/file_descriptor.h"

class StreamInput {
public:
    // Opens `name` for reading. A FIFO waits for its writer, as any reader of
    // one does. Nothing, with errno set, when it cannot be opened or is a
    // folder (EISDIR).
    static std::optional<StreamInput> open(const std::string& name);
    // Standard input, read from where it stands (through a copy of its
    // descriptor, so that closing this leaves standard input open).
    static std::optional<StreamInput> standardInput();

    // The bytes still to come when the input is a regular file; -1 for a pipe,
    // a FIFO or a device, whose size is known only at their end.
    std::int64_t size() const { return m_size; }
    // The opened file's device and inode: outputs are compared with it.
    std::optional<FileIdentity> identity() const { return m_fd.identity(); }
    // Reads up to `count` bytes after those read before: what has arrived,
    // waiting only for the first byte (so that a slow writer's bytes move on
    // as they come); 0 at the end, or -1 with errno set on a read error.
    std::int64_t read(unsigned char* into, std::size_t count);
    // Closes the input; false when the system reports a failure.
    bool close() { return m_fd.close(); }

private:
    StreamInput(FileDescriptor fd, std::int64_t size) : m_fd(std::move(fd)), m_size(size) {}
    static std::optional<StreamInput> of(FileDescriptor fd);

    FileDescriptor m_fd;
    std::int64_t m_size;
};
