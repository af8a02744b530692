/*
 * Reads command-line inputs whole into memory and writes outputs whole, by file name or "-" for
 * standard input and output. Each returns a reason text on failure and nothing on success.
 * readInput and writeOutput use the standard-stream helpers for "-" and InputFile or OutputFile
 * otherwise. failureReason turns errno, cleared before each attempt, into the system's text.
 */
#include "cli/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "cli/report.h"

namespace {

constexpr std::size_t FirstStdinBuffer = std::size_t{1} << 16;

std::string tooLarge(std::int64_t largest) {
    return "too large for this key (at most " + std::to_string(largest) + " bytes)";
}

// Reads standard input to its end, growing the buffer as it fills.
std::optional<std::string> readStandardInput(std::size_t prefix, std::int64_t largest, FileBytes& out) {
    // One byte of capacity is always kept free for the zero written after the contents, and the
    // buffer doubles only when that byte is all that is left. For example, with prefix 0 the
    // buffer starts at 65536 bytes and grows to 131072 once 65535 are held.
    std::size_t capacity = prefix + FirstStdinBuffer;
    MallocBytes buffer(static_cast<unsigned char*>(std::calloc(capacity, 1)));
    std::size_t length = prefix;
    for (;;) {
        if (!buffer) return systemReason(ENOMEM);
        if (length + 1 == capacity) {
            auto* grown = static_cast<unsigned char*>(std::realloc(buffer.get(), capacity * 2));
            if (!grown) return systemReason(ENOMEM);
            // After a successful realloc the old pointer must not be freed again, so the owner
            // gives it up before taking the grown block.
            buffer.release();
            buffer.reset(grown);
            capacity *= 2;
        }
        const ssize_t got = ::read(STDIN_FILENO, buffer.get() + length, capacity - 1 - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return systemReason(errno);
        if (got == 0) break;
        length += static_cast<std::size_t>(got);
        // Only the bytes after the prefix count toward the limit, and reading stops as soon as the
        // limit is passed.
        if (static_cast<std::int64_t>(length - prefix) > largest) return tooLarge(largest);
    }
    buffer[length] = 0;
    out.bytes = std::move(buffer);
    out.length = length;
    return std::nullopt;
}

std::optional<std::string> writeStandardOutput(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return systemReason(errno);
        // A short write leaves the rest of the bytes for the next pass.
        bytes = bytes.subspan(static_cast<std::size_t>(wrote));
    }
    return std::nullopt;
}

}  // namespace

std::string whyNotReadable(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, so its type can still
    // be reported.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return systemReason(errno);
    struct stat info {};
    const bool stated = ::fstat(fd, &info) == 0;
    // errno is saved before close, which may change it.
    const int statError = errno;
    ::close(fd);
    if (!stated) return systemReason(statError);
    if (S_ISDIR(info.st_mode)) return systemReason(EISDIR);
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return "not a regular file";
    if (S_ISCHR(info.st_mode)) return "a character device: it has no end to read to";
    return "cannot be read";
}

std::optional<std::string> readInput(const std::string& operand, std::size_t prefix, std::int64_t largest,
                                     FileBytes& out) {
    if (operand == "-") return readStandardInput(prefix, largest, out);
    std::optional<InputFile> file = InputFile::open(operand);
    if (!file) return whyNotReadable(operand);
    if (file->size() > largest) return tooLarge(largest);
    errno = 0;
    switch (readIntoMemory(*file, prefix, out)) {
        case ReadOutcome::Read: return std::nullopt;
        case ReadOutcome::NoMemory: return systemReason(ENOMEM);
        case ReadOutcome::ReadFailed: break;
    }
    return failureReason("cannot be read");
}

std::optional<std::string> writeOutput(const std::string& operand, std::span<const unsigned char> bytes,
                                       FileAccess access) {
    if (operand == "-") return writeStandardOutput(bytes);
    errno = 0;
    std::optional<OutputFile> file = OutputFile::create(operand, access);
    if (file) file->write(bytes);
    if (file && file->commit()) return std::nullopt;
    return failureReason("cannot be written");
}

std::string failureReason(const char* fallback) { return errno != 0 ? systemReason(errno) : fallback; }
