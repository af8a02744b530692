#pragma once
// A file created by name for binary writing, whose every write is checked, so
// that a failed write is never reported as done.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

class OutputFile {
public:
    // Creates `name`, or truncates it when it exists; nothing when that fails
    // (also for a FIFO that nobody reads: it never waits for a reader).
    static std::optional<OutputFile> create(const std::string& name);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // closes silently when close() was not called

    // Writes all the bytes. After a failed write the file is marked failed and
    // later writes are skipped.
    void write(std::span<const unsigned char> bytes);
    // Closes the file: true when every write and the close itself succeeded.
    bool close();

private:
    explicit OutputFile(int descriptor) : m_fd(descriptor) {}

    int m_fd;
    bool m_failed = false;
};
