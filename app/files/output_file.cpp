#include "app/files/output_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// One system call may not write more than this; larger spans go in blocks.
constexpr std::size_t LargestWrite = std::size_t{1} << 30;
}  // namespace

std::optional<OutputFile> OutputFile::create(const std::string& name) {
    // Opened without blocking, so that a FIFO nobody reads fails at once
    // instead of holding the window; writes then block as usual.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return OutputFile(fd);
}

OutputFile::OutputFile(OutputFile&& other) noexcept : m_fd(other.m_fd), m_failed(other.m_failed) {
    other.m_fd = -1;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.m_fd;
        m_failed = other.m_failed;
        other.m_fd = -1;
    }
    return *this;
}

OutputFile::~OutputFile() {
    if (m_fd >= 0) ::close(m_fd);
}

void OutputFile::write(std::span<const unsigned char> bytes) {
    std::size_t done = 0;
    while (!m_failed && done < bytes.size()) {
        const std::size_t block = std::min(bytes.size() - done, LargestWrite);
        const ssize_t wrote = ::write(m_fd, bytes.data() + done, block);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) m_failed = true;
        else done += static_cast<std::size_t>(wrote);
    }
}

bool OutputFile::close() {
    const int fd = m_fd;
    m_fd = -1;
    const bool closed = fd < 0 || ::close(fd) == 0;
    return closed && !m_failed;
}
