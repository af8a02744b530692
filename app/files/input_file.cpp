#include "app/files/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bignum/storage.h"

namespace {

// Directories, FIFOs and sockets hold no file bytes to read.
bool holdsFileBytes(mode_t mode) { return !S_ISDIR(mode) && !S_ISFIFO(mode) && !S_ISSOCK(mode); }

}  // namespace

std::optional<InputFile> InputFile::open(const std::string& name) {
    // Opened without blocking: a FIFO that nobody writes would otherwise hold
    // the window for ever before it could be refused.
    FileDescriptor fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen()) return std::nullopt;
    struct stat info {};
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (::fstat(fd.get(), &info) != 0 || !holdsFileBytes(info.st_mode) || flags < 0 ||
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return std::nullopt;
    return InputFile(std::move(fd), static_cast<std::int64_t>(info.st_size), {info.st_dev, info.st_ino});
}

std::int64_t InputFile::readAt(std::int64_t offset, unsigned char* into, std::size_t count) {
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
