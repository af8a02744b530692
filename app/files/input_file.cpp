#include "app/files/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bignum/storage.h"

namespace {

// Directories, FIFOs and sockets hold no file bytes to read; character
// devices give bytes without end or size.
bool holdsFileBytes(mode_t mode) {
    return !S_ISDIR(mode) && !S_ISFIFO(mode) && !S_ISSOCK(mode) && !S_ISCHR(mode);
}

constexpr std::size_t FirstHeldBytes = std::size_t{1} << 16;

}  // namespace

std::optional<InputFile> InputFile::open(const std::string& name, std::int64_t largestUnsized) {
    // Opened without blocking: a FIFO that nobody writes would otherwise hold
    // the window for ever before it could be refused.
    FileDescriptor fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen()) return std::nullopt;
    struct stat info {};
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (::fstat(fd.get(), &info) != 0 || !holdsFileBytes(info.st_mode) || flags < 0 ||
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return std::nullopt;
    std::int64_t size = info.st_size;
    if (S_ISBLK(info.st_mode)) size = ::lseek(fd.get(), 0, SEEK_END);
    if (size < 0) return std::nullopt;
    InputFile file(std::move(fd), size, {info.st_dev, info.st_ino});
    if (S_ISREG(info.st_mode) && size == 0 && !file.readWhole(largestUnsized)) return std::nullopt;
    return file;
}

// Reads a file that reports no size to its end, or to one byte past
// `largest`; false on a read error or when the bytes cannot be held.
bool InputFile::readWhole(std::int64_t largest) {
    const std::size_t limit = static_cast<std::size_t>(largest) + 1;
    std::size_t capacity = std::min(FirstHeldBytes, limit);
    std::size_t length = 0;
    MallocBytes held(static_cast<unsigned char*>(std::malloc(capacity)));
    for (;;) {
        if (!held) return false;
        const ssize_t got = ::read(m_fd.get(), held.get() + length, capacity - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        length += static_cast<std::size_t>(got);
        if (length == limit) break;
        if (length == capacity) {
            capacity = std::min(capacity * 2, limit);
            auto* grown = static_cast<unsigned char*>(std::realloc(held.get(), capacity));
            if (grown == nullptr) return false;
            held.release();
            held.reset(grown);
        }
    }
    m_size = static_cast<std::int64_t>(length);
    m_held = std::move(held);
    return true;
}

std::int64_t InputFile::readAt(std::int64_t offset, unsigned char* into, std::size_t count) {
    if (m_held) {
        const std::int64_t available = std::max<std::int64_t>(m_size - offset, 0);
        const std::size_t copied = std::min(count, static_cast<std::size_t>(available));
        if (copied > 0) std::memcpy(into, m_held.get() + offset, copied);
        return static_cast<std::int64_t>(copied);
    }
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(m_fd.get(), into + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;  // the file ended before its recorded size
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

ReadOutcome readIntoMemory(InputFile& file, std::size_t prefix, FileBytes& out) {
    const auto size = static_cast<std::size_t>(file.size());
    // Through the engine's allocation primitive, where the tests inject
    // failures; zero-filled, so the prefix and the byte after the contents
    // start as zero.
    MallocBytes buffer(static_cast<unsigned char*>(allocateBytes(prefix + size + 1)));
    if (!buffer) return ReadOutcome::NoMemory;
    std::memset(buffer.get(), 0, prefix + size + 1);
    const std::int64_t got = file.readFromStart(buffer.get() + prefix, size);
    if (got < 0) return ReadOutcome::ReadFailed;
    out.bytes = std::move(buffer);
    out.length = prefix + static_cast<std::size_t>(got);
    return ReadOutcome::Read;
}
