#include "app/files/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "app/files/interrupt_cleanup.h"
#include "app/files/write_faults.h"

namespace {

// One system call may not write more than this; larger spans go in pieces.
constexpr std::size_t LargestWrite = std::size_t{1} << 30;
// The disk is asked to start writing the temporary file each time this much
// more of it was written, so that it writes while the work goes on and the
// flush at commit finds little left to wait for.
constexpr off_t WritebackStep = off_t{8} << 20;
constexpr int TemporaryNameTries = 100;
// Every temporary starts so: nobody but its owner can open it.
constexpr mode_t TemporaryMode = 0600;
// When the process's umask cannot be read.
constexpr mode_t UsualUmask = 022;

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

// The process's umask, read where reading it changes nothing (umask() would
// set it, racing with other threads that create files).
mode_t currentUmask() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) return UsualUmask;
    unsigned mask = UsualUmask;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    std::fclose(status);
    return static_cast<mode_t>(mask);
}

// The bits of the replaced file's mode that the new file keeps.
mode_t keptModeBits(FileAccess access) { return access == FileAccess::OwnerOnly ? 0600 : 0777; }

bool writeAll(int fd, const unsigned char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        if (!writeStepGoesAhead()) return false;
        const ssize_t wrote = ::write(fd, bytes + done, std::min(count - done, LargestWrite));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

std::optional<OutputFile> OutputFile::create(const std::string& name, FileAccess access) {
    return createWithTemporary(name, access, {});
}

std::optional<OutputFile> OutputFile::createWithTemporary(const std::string& name, FileAccess access,
                                                          const std::string& temporaryName) {
    OutputFile output;
    output.m_access = access;
    if (!output.openTarget(name)) return std::nullopt;
    if (!output.m_inPlace && !output.makeTemporaryFile(temporaryName)) return std::nullopt;
    return output;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this == &other) return *this;
    dropTemporary();
    m_name = std::move(other.m_name);
    m_existing = other.m_existing;
    m_target = std::move(other.m_target);
    m_temp = std::move(other.m_temp);
    m_tempName = std::exchange(other.m_tempName, {});
    m_tracked = std::exchange(other.m_tracked, -1);
    m_access = other.m_access;
    m_inPlace = other.m_inPlace;
    m_failed = other.m_failed;
    m_written = other.m_written;
    m_writebackStarted = other.m_writebackStarted;
    m_flushed = other.m_flushed;
    m_committed = other.m_committed;
    return *this;
}

// Finds the target's folder and name, and opens an existing target for
// writing, without truncating it: that both tells whether the user may write
// it and which file it is. A FIFO or a device is then written directly (it
// cannot be replaced by a rename); a regular file only lends its owner and mode.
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
    m_existing = Replaced{{info.st_dev, info.st_ino}, info.st_uid, info.st_gid, info.st_mode};
    if (S_ISREG(info.st_mode)) return true;
    const int flags = ::fcntl(target.get(), F_GETFL);
    if (flags < 0 || ::fcntl(target.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
    m_target = std::move(target);
    m_inPlace = true;
    return true;
}

// The temporary file is new (O_EXCL), so it is no other file, and owner-only
// until commit; the interrupt cleanup knows it from the start (an interrupt
// between its creation and its tracking waits for the tracking).
bool OutputFile::makeTemporaryFile(const std::string& fixedName) {
    InterruptsDeferred untilTracked;
    for (int attempt = 0; attempt < TemporaryNameTries && !m_temp.isOpen(); ++attempt) {
        m_tempName = fixedName.empty() ? temporaryName() : fixedName;
        m_temp = FileDescriptor(::openat(m_name.folder.get(), m_tempName.c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, TemporaryMode));
        if (!m_temp.isOpen() && (errno != EEXIST || !fixedName.empty())) break;
    }
    if (!m_temp.isOpen()) {
        m_tempName.clear();
        return false;
    }
    m_tracked = trackTemporary(m_name.folder.get(), m_tempName.c_str());
    return true;
}

void OutputFile::dropTemporary() {
    if (!m_tempName.empty() && m_name.folder.isOpen()) ::unlinkat(m_name.folder.get(), m_tempName.c_str(), 0);
    untrackTemporary(std::exchange(m_tracked, -1));
    m_tempName.clear();
}

OutputFile::~OutputFile() { dropTemporary(); }

void OutputFile::keepTemporary() {
    untrackTemporary(std::exchange(m_tracked, -1));
    m_tempName.clear();
    m_temp.close();
    m_failed = true;
}

bool OutputFile::landsOn(const FileIdentity& file) const { return m_existing && m_existing->identity == file; }

bool OutputFile::sharesTargetWith(const OutputFile& other) const {
    return m_name.samePlaceAs(other.m_name) ||
           (m_existing && other.m_existing && m_existing->identity == other.m_existing->identity);
}

void OutputFile::write(std::span<const unsigned char> bytes) {
    if (m_failed || bytes.empty()) return;
    m_failed = !writeAll(m_inPlace ? m_target.get() : m_temp.get(), bytes.data(), bytes.size());
    m_flushed = false;
    m_written += static_cast<off_t>(bytes.size());
    if (!m_failed && !m_inPlace && m_written - m_writebackStarted >= WritebackStep) startWriteback();
}

// Starts the disk's writing of the bytes written since the last call, without
// waiting for it. A failure counts as a failed write: it may be the one
// report of an error that the flush would then no longer see.
void OutputFile::startWriteback() {
    m_failed = ::sync_file_range(m_temp.get(), m_writebackStarted, m_written - m_writebackStarted,
                                 SYNC_FILE_RANGE_WRITE) != 0;
    m_writebackStarted = m_written;
}

bool OutputFile::flush() {
    if (!m_failed && !m_flushed && !m_inPlace) m_failed = !writeStepGoesAhead() || ::fsync(m_temp.get()) != 0;
    m_flushed = !m_failed;
    return !m_failed;
}

bool OutputFile::commit() {
    if (m_committed) return true;
    if (!flush()) return false;
    m_committed = m_inPlace ? m_target.close() : giveFinalMode() && renameIntoPlace();
    m_failed = !m_committed;
    return m_committed;
}

// Only now that every byte is on the disk: the owner and mode of the file it
// replaces, as a file truncated in place would keep them, or the usual mode of
// a new file; a secret never gets more than owner access.
bool OutputFile::giveFinalMode() {
    mode_t mode = m_access == FileAccess::OwnerOnly ? 0600 : 0666 & ~currentUmask();
    if (m_existing) {
        // Giving the file to another owner needs privileges; without them the
        // new file stays the user's own and only the mode follows.
        if (::fchown(m_temp.get(), m_existing->owner, m_existing->group) != 0) {
        }
        mode = m_existing->mode & keptModeBits(m_access);
    }
    return ::fchmod(m_temp.get(), mode) == 0;
}

// The rename is made durable by flushing the folder too. That last step is
// best effort: the new file is complete and in place already.
bool OutputFile::renameIntoPlace() {
    if (!m_temp.close() || !writeStepGoesAhead() ||
        ::renameat(m_name.folder.get(), m_tempName.c_str(), m_name.folder.get(), m_name.leaf.c_str()) != 0)
        return false;
    untrackTemporary(std::exchange(m_tracked, -1));
    m_tempName.clear();
    FileDescriptor folder(::openat(m_name.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen()) ::fsync(folder.get());
    return true;
}

void ignoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }
