#include "app/files/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace {

// A temporary file beside the target; removed on destruction unless kept.
class TemporaryFile {
public:
    TemporaryFile(const std::filesystem::path& target, mode_t mode) {
        // O_EXCL makes the name ours alone; the kernel applies the umask to mode.
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            std::string name = target.filename().string();
            name.insert(0, 1, '.');
            name += ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
            m_path = target.parent_path() / name;
            m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (m_fd < 0 && errno != EEXIST) break;
        }
        m_created = m_fd >= 0;
    }
    ~TemporaryFile() {
        if (m_fd >= 0) close(m_fd);
        if (m_created && !m_kept) unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool opened() const { return m_created; }

    bool writeAll(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = write(m_fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Flushes and closes; a failed close can mean lost data (NFS, quotas).
    bool syncAndClose() {
        bool synced = fsync(m_fd) == 0;
        bool closed = close(m_fd) == 0;
        m_fd = -1;
        return synced && closed;
    }

    bool renameTo(const std::filesystem::path& target) {
        m_kept = std::rename(m_path.c_str(), target.c_str()) == 0;
        return m_kept;
    }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_created = false;
    bool m_kept = false;
};

// Makes the rename itself durable. Best effort: the new file is complete and in
// place already, so a failure here loses nothing that was reported as written.
void syncFolder(const std::filesystem::path& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, FileAccess access) {
    std::filesystem::path target(path);
    if (target.filename().empty()) return false;
    std::filesystem::path folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    target = folder / target.filename();

    TemporaryFile temp(target, access == FileAccess::OwnerOnly ? 0600 : 0666);
    if (!temp.opened() || !temp.writeAll(bytes) || !temp.syncAndClose() || !temp.renameTo(target)) return false;
    syncFolder(folder);
    return true;
}
