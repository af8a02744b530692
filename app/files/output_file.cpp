#include "app/files/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

namespace {

// One system call may not write more than this; larger spans go in pieces.
constexpr std::size_t LargestWrite = std::size_t{1} << 30;
constexpr int TemporaryNameTries = 100;

// A short name of the mkstemp kind, ".ts" and six random letters or digits:
// it fits beside a target whose own name takes the whole 255 bytes.
std::string temporaryName() {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    std::array<unsigned char, 6> random {};
    // Without the kernel's random bytes the names still differ from try to try.
    if (::getrandom(random.data(), random.size(), GRND_NONBLOCK) != static_cast<ssize_t>(random.size())) {
        const unsigned seed = static_cast<unsigned>(::getpid()) ^ counter;
        for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<unsigned char>(seed >> (4 * i));
    }
    ++counter;
    std::string name = ".ts";
    for (unsigned char r : random) name += Letters[r % (sizeof Letters - 1)];
    return name;
}

// The mode of a new file, and the bits it keeps of the file it replaces.
mode_t newFileMode(FileAccess access) { return access == FileAccess::OwnerOnly ? 0600 : 0666; }
mode_t keptModeBits(FileAccess access) { return access == FileAccess::OwnerOnly ? 0600 : 0777; }

bool writeAll(int fd, const unsigned char* bytes, std::size_t count, off_t at) {
    std::size_t done = 0;
    while (done < count) {
        const std::size_t piece = std::min(count - done, LargestWrite);
        const ssize_t wrote = at < 0 ? ::write(fd, bytes + done, piece)
                                     : ::pwrite(fd, bytes + done, piece, at + static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

std::optional<OutputFile> OutputFile::create(const std::string& name, FileAccess access) {
    OutputFile output;
    if (!output.openTarget(name)) return std::nullopt;
    output.m_access = access;
    if (!output.m_inPlace && !output.makeTemporaryFile(access)) return std::nullopt;
    return output;
}

// Finds the target's folder and name, and opens an existing target for
// writing, without truncating it: that both tells whether the user may write
// it and which file it is. A FIFO or a device is then written directly; a file
// with other names (hard links) is written in place at commit, so those names
// keep the same content.
bool OutputFile::openTarget(const std::string& name) {
    std::optional<TargetName> resolved = resolveTargetName(name);
    if (!resolved) return false;
    m_name = std::move(*resolved);

    // Without blocking, so that a FIFO nobody reads fails at once instead of
    // holding the window; writes to it block as usual afterwards.
    FileDescriptor target(
        ::openat(m_name.folder.get(), m_name.leaf.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!target.isOpen()) return errno == ENOENT;
    struct stat info {};
    if (::fstat(target.get(), &info) != 0) return false;
    m_existing = FileIdentity{info.st_dev, info.st_ino};
    if (S_ISREG(info.st_mode)) {
        if (info.st_nlink > 1) m_target = std::move(target);
        return true;
    }
    const int flags = ::fcntl(target.get(), F_GETFL);
    if (flags < 0 || ::fcntl(target.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
    m_target = std::move(target);
    m_inPlace = true;
    return true;
}

// The temporary file is new (O_EXCL), so it is no other file. It takes the
// owner and mode of the file it replaces, as a file truncated in place would
// keep them; a secret never gets more than owner access.
bool OutputFile::makeTemporaryFile(FileAccess access) {
    for (int attempt = 0; attempt < TemporaryNameTries && !m_temp.isOpen(); ++attempt) {
        m_tempName = temporaryName();
        m_temp = FileDescriptor(
            ::openat(m_name.folder.get(), m_tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     newFileMode(access)));
        if (!m_temp.isOpen() && errno != EEXIST) break;
    }
    if (!m_temp.isOpen()) {
        m_tempName.clear();
        return false;
    }
    struct stat replaced {};
    if (m_existing && ::fstatat(m_name.folder.get(), m_name.leaf.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
        FileIdentity{replaced.st_dev, replaced.st_ino} == *m_existing) {
        // Giving the file to another owner needs privileges; without them the
        // new file stays the user's own and only the mode follows.
        if (::fchown(m_temp.get(), replaced.st_uid, replaced.st_gid) != 0) {
        }
        ::fchmod(m_temp.get(), replaced.st_mode & keptModeBits(access));
    }
    return true;
}

OutputFile::~OutputFile() {
    if (!m_tempName.empty() && m_name.folder.isOpen()) ::unlinkat(m_name.folder.get(), m_tempName.c_str(), 0);
}

bool OutputFile::landsOn(const FileIdentity& file) const { return m_existing && *m_existing == file; }

bool OutputFile::sharesTargetWith(const OutputFile& other) const {
    return m_name.samePlaceAs(other.m_name) || (m_existing && m_existing == other.m_existing);
}

void OutputFile::write(std::span<const unsigned char> bytes) {
    if (m_failed || bytes.empty()) return;
    const int fd = m_inPlace ? m_target.get() : m_temp.get();
    m_failed = !writeAll(fd, bytes.data(), bytes.size(), -1);
    m_written += bytes.size();
    m_flushed = false;
}

bool OutputFile::flush() {
    if (!m_failed && !m_flushed && !m_inPlace) m_failed = ::fsync(m_temp.get()) != 0;
    m_flushed = !m_failed;
    return !m_failed;
}

bool OutputFile::commit() {
    if (m_committed) return true;
    if (!flush()) return false;
    if (m_inPlace)
        m_committed = m_target.close();
    else if (m_target.isOpen())
        m_committed = copyIntoTarget();
    else
        m_committed = renameIntoPlace();
    m_failed = !m_committed;
    return m_committed;
}

// The whole temporary file over the start of the target, then the target cut
// to that length and flushed. A secret's file loses any access but the owner's.
bool OutputFile::copyIntoTarget() {
    struct stat info {};
    if (m_access == FileAccess::OwnerOnly &&
        (::fstat(m_target.get(), &info) != 0 || ::fchmod(m_target.get(), info.st_mode & keptModeBits(m_access)) != 0))
        return false;
    std::array<unsigned char, 1 << 16> piece {};
    for (std::size_t done = 0; done < m_written;) {
        const ssize_t got = ::pread(m_temp.get(), piece.data(), std::min(piece.size(), m_written - done),
                                    static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || !writeAll(m_target.get(), piece.data(), static_cast<std::size_t>(got), static_cast<off_t>(done)))
            return false;
        done += static_cast<std::size_t>(got);
    }
    return ::ftruncate(m_target.get(), static_cast<off_t>(m_written)) == 0 && ::fsync(m_target.get()) == 0 &&
           m_target.close();
}

// The rename is made durable by flushing the folder too. That last step is
// best effort: the new file is complete and in place already.
bool OutputFile::renameIntoPlace() {
    if (!m_temp.close() || ::renameat(m_name.folder.get(), m_tempName.c_str(), m_name.folder.get(), m_name.leaf.c_str()) != 0)
        return false;
    m_tempName.clear();
    FileDescriptor folder(::openat(m_name.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen()) ::fsync(folder.get());
    return true;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, FileAccess access) {
    std::optional<OutputFile> file = OutputFile::create(path, access);
    if (!file) return false;
    file->write({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    return file->commit();
}

void ignoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }
