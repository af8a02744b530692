/*
 * Implements the byte sources declared in the header. readFull loops over any source until its
 * span is full. BufferedSource keeps a 64 KiB window of unread bytes between start_ and end_, so
 * the header parser can peek and take whole lines, while payload reads of a buffer's size or more
 * bypass it. refill packs the unread bytes to the front before reading more behind them. The
 * function and span sources adapt callbacks and memory to the same read contract.
 */
#include "app/files/age/byte_io.h"

#include <algorithm>
#include <cstring>

namespace age {

namespace {

constexpr std::size_t BufferBytes = 64 * 1024;

}  // namespace

// A source may return fewer bytes than asked, so the loop stops only on a 0 read; a short count
// therefore means the input ended.
std::size_t readFull(ByteSource& source, std::span<unsigned char> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t got = source.read(out.subspan(done));
        if (got == 0) break;
        done += got;
    }
    return done;
}

BufferedSource::BufferedSource(ByteSource& source) : source_(source), buffer_(BufferBytes) {}

std::size_t BufferedSource::read(std::span<unsigned char> out) {
    if (buffered() == 0) {
        // Large reads go straight through, past the buffer.
        if (out.size() >= buffer_.size()) return source_.read(out);
        if (!refill()) return 0;
    }
    // Gives at most what is already buffered, without refilling, which the read contract allows:
    // 10 bytes buffered and 100 asked returns 10.
    const std::size_t count = std::min(out.size(), buffered());
    std::memcpy(out.data(), buffer_.data() + start_, count);
    start_ += count;
    return count;
}

bool BufferedSource::refill() {
    if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, buffered());
        end_ -= start_;
        start_ = 0;
    }
    const std::size_t got = source_.read(std::span(buffer_).subspan(end_));
    end_ += got;
    return got > 0;
}

std::span<const unsigned char> BufferedSource::peek(std::size_t count) {
    count = std::min(count, buffer_.size());
    // Loops because one source read may give fewer bytes than needed, and stops once count bytes
    // are buffered or the source ends.
    while (buffered() < count && refill()) {
    }
    return std::span<const unsigned char>(buffer_).subspan(start_, std::min(count, buffered()));
}

BufferedSource::LineEnd BufferedSource::readLine(std::string& line, std::size_t maxLength) {
    // Looks at maxLength + 1 bytes so that a line of exactly maxLength still has room for its
    // feed: with maxLength 5, "abcde\n" is Found, while six bytes without a feed are TooLong.
    const std::span<const unsigned char> ahead = peek(std::min(maxLength + 1, buffer_.size()));
    const auto feed = std::find(ahead.begin(), ahead.end(), '\n');
    if (feed == ahead.end() && ahead.size() > maxLength) return LineEnd::TooLong;
    line.assign(ahead.begin(), feed);
    const bool found = feed != ahead.end();
    // Moves past the line and its feed, both still buffered after peek, so the next read starts on
    // the following line.
    start_ += line.size() + (found ? 1 : 0);
    return found ? LineEnd::Found : LineEnd::EndOfInput;
}

std::size_t FunctionSource::read(std::span<unsigned char> out) {
    const std::int64_t got = read_(out.data(), out.size());
    // A negative count becomes InputFailed, so callers can tell a failed read from the end of the
    // input.
    if (got < 0) throw InputFailed();
    return static_cast<std::size_t>(got);
}

std::size_t SpanSource::read(std::span<unsigned char> out) {
    const std::size_t count = std::min(out.size(), rest_.size());
    if (count == 0) return 0;
    std::memcpy(out.data(), rest_.data(), count);
    rest_ = rest_.subspan(count);
    return count;
}

}  // namespace age
