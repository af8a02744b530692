/*
 * Opens a named file or standard input for one pass, noting the bytes left in a regular file, and
 * reads whatever has arrived without waiting past the first byte.
 */
#include "app/files/stream_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::optional<StreamInput> StreamInput::open(const std::string& name) {
    return of(FileDescriptor(::open(name.c_str(), O_RDONLY | O_CLOEXEC)));
}

std::optional<StreamInput> StreamInput::standardInput() {
    return of(FileDescriptor(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)));
}

std::optional<StreamInput> StreamInput::of(FileDescriptor fd) {
    struct stat info {};
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0) return std::nullopt;
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) return StreamInput(std::move(fd), -1);
    // Standard input may be a file that someone read partly before us.
    const off_t at = ::lseek(fd.get(), 0, SEEK_CUR);
    // Counts from the current offset: a 100-byte file at offset 30 has 70 left; a failed lseek
    // (-1) counts as offset 0, and a negative result as 0.
    const std::int64_t size = static_cast<std::int64_t>(info.st_size) - (at > 0 ? at : 0);
    return StreamInput(std::move(fd), size > 0 ? size : 0);
}

namespace {

// Whether a read would find bytes (or the end) without waiting.
bool readableNow(int fd) {
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0;
}

}  // namespace

std::int64_t StreamInput::read(unsigned char* into, std::size_t count) {
    std::size_t done = 0;
    // After the first read, more reads happen only while poll reports the descriptor ready, so a
    // pause in a pipe ends the call with what came.
    while (done < count && (done == 0 || readableNow(m_fd.get()))) {
        const ssize_t got = ::read(m_fd.get(), into + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}
