/*
 * Wraps the binary age file in PEM-style text and takes it back out. The writer gathers bytes in a
 * 48-byte line buffer and writes one base64 line each time the buffer fills, so every line but the
 * last has 64 columns; finish writes what is left and the end line. The reader serves read calls
 * from one decoded line at a time, decoding the next only when the buffer is empty. At the end
 * line it checks that nothing but white space follows.
 */
#include "app/files/age/armor.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "app/files/age/base64.h"
#include "app/files/age/failure.h"

namespace age {

namespace {

constexpr std::size_t ArmorColumns = 64;
// 48 bytes encode to exactly 64 base64 characters (48 / 3 * 4), so one full buffer makes one full
// line.
constexpr std::size_t ArmorLineBytes = 48;  // bytes of a full line

bool isArmorSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::span<const unsigned char> textBytes(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

[[noreturn]] void malformedArmor(const std::string& detail) { throw Failure(Reason::MalformedArmor, 0, detail); }

// The next line without its LF or CRLF; Truncated at the end of the input.
std::string armorLine(BufferedSource& in) {
    std::string line;
    // Room for 64 columns and a carriage return.
    switch (in.readLine(line, ArmorColumns + 1)) {
        case BufferedSource::LineEnd::Found: break;
        case BufferedSource::LineEnd::EndOfInput: throw Failure(Reason::Truncated);
        case BufferedSource::LineEnd::TooLong: malformedArmor("a line longer than 64 columns");
    }
    // The CR is dropped before the width check, so 64 columns with CRLF pass, while 65 columns
    // with a bare LF are refused below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > ArmorColumns) malformedArmor("a line longer than 64 columns");
    return line;
}

// Takes white space off the front of in.
void skipSpace(BufferedSource& in) {
    unsigned char c;
    while (true) {
        // Peeking leaves the first non-space byte in the input for the line read that follows.
        const std::span<const unsigned char> next = in.peek(1);
        if (next.empty() || !isArmorSpace(next[0])) return;
        in.read(std::span(&c, 1));
    }
}

}  // namespace

bool startsWithArmor(std::span<const unsigned char> firstBytes) {
    const auto start = std::find_if_not(firstBytes.begin(), firstBytes.end(), isArmorSpace);
    const std::span<const unsigned char> begin = textBytes(ArmorBegin);
    // Only the marker's text is compared, not its line end; the reader checks the whole line
    // later.
    return static_cast<std::size_t>(firstBytes.end() - start) >= begin.size() &&
           std::equal(begin.begin(), begin.end(), start);
}

bool mayBecomeArmor(std::span<const unsigned char> firstBytes) {
    const auto start = std::find_if_not(firstBytes.begin(), firstBytes.end(), isArmorSpace);
    const std::span<const unsigned char> begin = textBytes(ArmorBegin);
    const auto rest = static_cast<std::size_t>(firstBytes.end() - start);
    // White space alone (rest 0) still counts, since the begin line may yet come.
    return rest < begin.size() && std::equal(start, firstBytes.end(), begin.begin());
}

ArmorWriter::ArmorWriter(ByteSink& out) : out_(out) { out_.write(textBytes(std::string(ArmorBegin) + '\n')); }

void ArmorWriter::write(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const std::size_t take = std::min(bytes.size(), ArmorLineBytes - filled_);
        std::memcpy(line_ + filled_, bytes.data(), take);
        filled_ += take;
        bytes = bytes.subspan(take);
        // A full line is written at once, so a payload that is an exact multiple of 48 bytes
        // leaves filled_ at zero, and finish then adds only the end line.
        if (filled_ == ArmorLineBytes) writeLine(std::span(line_, filled_));
    }
}

void ArmorWriter::finish() {
    if (filled_ > 0) writeLine(std::span(line_, filled_));
    out_.write(textBytes(std::string(ArmorEnd) + '\n'));
}

void ArmorWriter::writeLine(std::span<const unsigned char> bytes) {
    out_.write(textBytes(encodeBase64Padded(bytes) + '\n'));
    filled_ = 0;
}

ArmorReader::ArmorReader(BufferedSource& in) : in_(in) {
    skipSpace(in_);
    // After the skipped white space, the first line must equal the begin marker exactly once a
    // trailing CR is dropped.
    if (armorLine(in_) != ArmorBegin) malformedArmor("no \"" + std::string(ArmorBegin) + "\" line");
}

std::size_t ArmorReader::read(std::span<unsigned char> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        // ended_ stops later calls from reading lines past the end line; read then returns 0, and
        // a short count means the block has ended.
        if (decodedStart_ == decodedEnd_ && (ended_ || !decodeLine())) break;
        const std::size_t take = std::min(out.size() - done, decodedEnd_ - decodedStart_);
        std::memcpy(out.data() + done, decoded_ + decodedStart_, take);
        decodedStart_ += take;
        done += take;
    }
    return done;
}

bool ArmorReader::decodeLine() {
    const std::string line = armorLine(in_);
    if (line == ArmorEnd) {
        checkRest();
        ended_ = true;
        return false;
    }
    // lastLineSeen_ was set by the line before, so any data line after a short or padded one is
    // refused.
    if (lastLineSeen_) malformedArmor("a line after the last one of the block");
    if (line.empty()) malformedArmor("an empty line");
    // Only the last line may be shorter than 64 columns or end in padding.
    lastLineSeen_ = line.size() < ArmorColumns || line.back() == '=';
    const std::optional<std::vector<unsigned char>> bytes = decodeBase64Padded(line);
    if (!bytes) malformedArmor("a line that is not canonical padded base64");
    // A line has at most 64 characters, which decode to at most 48 bytes, so the copy fits in
    // decoded_.
    std::memcpy(decoded_, bytes->data(), bytes->size());
    decodedStart_ = 0;
    decodedEnd_ = bytes->size();
    return true;
}

void ArmorReader::checkRest() {
    unsigned char rest[4096];
    // Reads the input to its end, so a reader that has seen the end line has taken everything.
    while (const std::size_t got = in_.read(rest)) {
        if (!std::all_of(rest, rest + got, isArmorSpace)) throw Failure(Reason::DataAfterEnd);
    }
}

}  // namespace age
