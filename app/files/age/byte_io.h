#pragma once
// Where the format reads and writes its bytes, one buffer at a time, so that
// memory stays bounded at any file size. Failures of the underlying file or
// pipe are the implementation's to throw.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace age {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to out.size() bytes; 0 only at the end of the input.
    virtual std::size_t read(std::span<unsigned char> out) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all of bytes.
    virtual void write(std::span<const unsigned char> bytes) = 0;
};

// Reads until out is full or the input ends; the count read.
std::size_t readFull(ByteSource& source, std::span<unsigned char> out);

// A source with a buffer in front: lines and a look at the next bytes for the
// header and the armor, plain reads for the payload.
class BufferedSource : public ByteSource {
public:
    explicit BufferedSource(ByteSource& source);

    std::size_t read(std::span<unsigned char> out) override;

    // The next bytes, up to count (fewer only at the end of the input), left
    // to be read again. count is at most the buffer's size (64 KiB).
    std::span<const unsigned char> peek(std::size_t count);

    enum class LineEnd { Found, EndOfInput, TooLong };
    // Takes the bytes up to the next line feed into line (without it). On
    // EndOfInput line holds what came before the end; on TooLong nothing was
    // taken: no line feed within maxLength + 1 bytes. maxLength is below the
    // buffer's size.
    LineEnd readLine(std::string& line, std::size_t maxLength);

private:
    // Moves the unread bytes to the front and reads more behind them; false
    // at the end of the input.
    bool refill();
    std::size_t buffered() const { return end_ - start_; }

    ByteSource& source_;
    std::vector<unsigned char> buffer_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

// Thrown by FunctionSource and FunctionSink when the file or pipe behind
// them fails, so that an input or output failure is told apart from the
// format's own failures.
struct InputFailed : std::runtime_error {
    InputFailed() : std::runtime_error("the input cannot be read") {}
};
struct OutputFailed : std::runtime_error {
    OutputFailed() : std::runtime_error("the output cannot be written") {}
};

// Reads through a function that gives up to `count` bytes at `into`: the
// number read, 0 at the end, -1 on a failure (thrown as InputFailed).
class FunctionSource : public ByteSource {
public:
    using Read = std::function<std::int64_t(unsigned char* into, std::size_t count)>;
    explicit FunctionSource(Read read) : read_(std::move(read)) {}
    std::size_t read(std::span<unsigned char> out) override;

private:
    Read read_;
};

// Writes through a function that is false on a failure (thrown as OutputFailed).
class FunctionSink : public ByteSink {
public:
    using Write = std::function<bool(std::span<const unsigned char> bytes)>;
    explicit FunctionSink(Write write) : write_(std::move(write)) {}
    void write(std::span<const unsigned char> bytes) override {
        if (!write_(bytes)) throw OutputFailed();
    }

private:
    Write write_;
};

// Reads from bytes in memory.
class SpanSource : public ByteSource {
public:
    explicit SpanSource(std::span<const unsigned char> bytes) : rest_(bytes) {}
    std::size_t read(std::span<unsigned char> out) override;

private:
    std::span<const unsigned char> rest_;
};

// Collects everything written.
class VectorSink : public ByteSink {
public:
    void write(std::span<const unsigned char> bytes) override { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace age
