/*
 * Keeps an input of unknown length in an unnamed owner-only temporary file: spoolInput copies it
 * in chunks, append writes at its end and reader reads it back from the start.
 */
#include "app/files/spool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "bignum/storage.h"

namespace {

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// A file without a name where the file system allows it; otherwise a named
// one, unlinked at once.
FileDescriptor privateFile(const std::string& folder) {
    // O_TMPFILE makes a file with no name; where the file system lacks it, mkostemp below makes a
    // named one.
    FileDescriptor fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (fd.isOpen()) return fd;
    std::string name = folder + "/.tessarin-spool-XXXXXX";
    fd = FileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
    // The named file gets 0600 and loses its name at once; if either step fails, it is unlinked
    // again and dropped, keeping the first errno.
    if (fd.isOpen() && (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0 || ::unlink(name.c_str()) != 0)) {
        const int error = errno;
        ::unlink(name.c_str());
        errno = error;
        return FileDescriptor();
    }
    return fd;
}

}  // namespace

std::optional<SpoolFile> SpoolFile::create() {
    FileDescriptor fd = privateFile(temporaryFolder());
    if (!fd.isOpen()) return std::nullopt;
    return SpoolFile(std::move(fd));
}

bool SpoolFile::append(const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        // Writes at an explicit offset, so a reader using pread on the same descriptor never
        // disturbs it.
        const ssize_t wrote = ::pwrite(m_fd.get(), bytes, count, static_cast<off_t>(m_size));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes += wrote;
        count -= static_cast<std::size_t>(wrote);
        m_size += wrote;
    }
    return true;
}

ReadNext SpoolFile::reader() const {
    // The reader holds the raw descriptor, so it works only while this SpoolFile keeps it open;
    // its own offset starts at 0.
    return [fd = m_fd.get(), at = std::int64_t{0}](unsigned char* into, std::size_t count) mutable -> std::int64_t {
        for (;;) {
            const ssize_t got = ::pread(fd, into, count, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got > 0) at += got;
            return got;
        }
    };
}

SpoolOutcome spoolInput(const ReadNext& read, std::int64_t largest, SpoolFile& spool, std::size_t chunkBytes) {
    const MallocBytes buffer(static_cast<unsigned char*>(allocateBytes(chunkBytes)));
    if (!buffer) return {SpoolOutcome::NoMemory};
    for (;;) {
        // One byte past the limit is enough to know the input is too large.
        const auto room = static_cast<std::size_t>(std::min<std::int64_t>(chunkBytes, largest + 1 - spool.size()));
        const std::int64_t got = read(buffer.get(), room);
        if (got < 0) return {SpoolOutcome::ReadFailed, errno};
        if (got == 0) return {};
        if (spool.size() + got > largest) return {SpoolOutcome::TooLarge};
        if (!spool.append(buffer.get(), static_cast<std::size_t>(got))) return {SpoolOutcome::WriteFailed, errno};
    }
}
