#pragma once
// One open file descriptor and its identity on the disk.

#include <sys/types.h>

#include <optional>

// Device and inode: two names lead to the same file when these are equal.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Owns a descriptor and closes it when it goes; moves, never copies.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : m_fd(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closes now: false when the system reports a failure (data may be lost).
    bool close();
    // The identity of the open file; nothing when it cannot be had.
    std::optional<FileIdentity> identity() const;

private:
    int m_fd = -1;
};
