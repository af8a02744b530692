#include "cli/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bignum/storage.h"
#include "cli/report.h"

std::string tooLarge(std::int64_t largest) {
    return "too large for this key (at most " + std::to_string(largest) + " bytes)";
}

std::string whyNotReadable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return systemReason(errno);
    struct stat info {};
    const bool stated = ::fstat(fd, &info) == 0;
    const int statError = errno;
    ::close(fd);
    if (!stated) return systemReason(statError);
    if (S_ISDIR(info.st_mode)) return systemReason(EISDIR);
    return "cannot be read";
}

OpenedInput openInput(const std::string& operand) {
    errno = 0;
    OpenedInput opened;
    opened.input = operand == "-" ? StreamInput::standardInput() : StreamInput::open(operand);
    if (!opened.input) opened.reason = failureReason("cannot be read");
    return opened;
}

ReadNext readerOf(StreamInput& input) {
    return [&input](unsigned char* into, std::size_t count) { return input.read(into, count); };
}

std::optional<std::string> readInput(const std::string& operand, std::size_t prefix, std::int64_t largest,
                                     FileBytes& out) {
    OpenedInput opened = openInput(operand);
    if (!opened.input) return opened.reason;
    // One byte more than the largest tells a larger input.
    const std::size_t room = prefix + static_cast<std::size_t>(largest) + 1;
    MallocBytes buffer(static_cast<unsigned char*>(allocateBytes(room + 1)));
    if (!buffer) return systemReason(ENOMEM);
    std::memset(buffer.get(), 0, prefix);
    std::size_t length = prefix;
    for (std::int64_t got = 1; got > 0 && length < room; length += static_cast<std::size_t>(got)) {
        errno = 0;
        got = opened.input->read(buffer.get() + length, room - length);
        if (got < 0) return failureReason("cannot be read");
    }
    if (length - prefix > static_cast<std::size_t>(largest)) return tooLarge(largest);
    buffer[length] = 0;
    out.bytes = std::move(buffer);
    out.length = length;
    return std::nullopt;
}

std::optional<OutputStream> OutputStream::open(const std::string& operand, FileAccess access, std::string& reason) {
    if (operand == "-") return OutputStream(std::nullopt);
    errno = 0;
    std::optional<OutputFile> file = OutputFile::create(operand, access);
    if (!file) {
        reason = failureReason("cannot be written");
        return std::nullopt;
    }
    return OutputStream(std::move(file));
}

bool OutputStream::write(std::span<const unsigned char> bytes) {
    if (m_file) {
        errno = 0;
        m_file->write(bytes);
        if (m_file->failed() && m_error == 0) m_error = errno;
        return !m_file->failed();
    }
    while (!bytes.empty() && m_error == 0) {
        const ssize_t wrote = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) m_error = errno;
        else bytes = bytes.subspan(static_cast<std::size_t>(wrote));
    }
    return m_error == 0;
}

std::optional<std::string> OutputStream::finish() {
    if (m_error != 0) return systemReason(m_error);
    if (!m_file) return std::nullopt;
    errno = 0;
    if (m_file->commit()) return std::nullopt;
    return failureReason("cannot be written");
}

std::optional<std::string> writeOutput(const std::string& operand, std::span<const unsigned char> bytes,
                                       FileAccess access) {
    std::string reason;
    std::optional<OutputStream> output = OutputStream::open(operand, access, reason);
    if (!output) return reason;
    output->write(bytes);
    return output->finish();
}

std::string failureReason(const char* fallback) { return errno != 0 ? systemReason(errno) : fallback; }
