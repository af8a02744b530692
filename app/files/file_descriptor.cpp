/*
 * Owns one POSIX descriptor. A move hands it over and leaves -1 in the source. Closing always goes
 * through close().
 */
#include "app/files/file_descriptor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() { close(); }

bool FileDescriptor::close() {
    // The member is cleared before closing, so a later close() or the destructor never closes the
    // same number twice.
    const int fd = std::exchange(m_fd, -1);
    return fd < 0 || ::close(fd) == 0;
}

std::optional<FileIdentity> FileDescriptor::identity() const {
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}
