/*
 * Reads and writes the age v1 header. readHeader drives HeaderLines, which takes lines from a
 * BufferedSource and keeps each one with its feed as the text the MAC covers. A stanza line hands
 * parsing to parseStanza, with a callback for any further lines, and the "---" line ends the
 * header. headerText builds the same text for writing, and macMatches recomputes the HMAC over the
 * kept text with a key derived from the file key.
 */
#include "app/files/age/header.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "app/files/age/base64.h"
#include "app/files/age/failure.h"

namespace age {

namespace {

constexpr std::string_view StanzaMark = "-> ";
constexpr std::string_view MacMark = "---";
// Characters of a header line: long enough for every known stanza type.
constexpr std::size_t MaxHeaderLine = 16 * 1024;
// Unpadded base64 of the 32-byte MAC.
constexpr std::size_t MacColumns = 43;

std::span<const unsigned char> bytesOf(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

[[noreturn]] void malformedHeader(const std::string& detail) { throw Failure(Reason::MalformedHeader, 0, detail); }

// The MAC key is HKDF-SHA-256 of the file key with an empty salt and "header" as info. Writing and
// checking share this function, so both cover identical bytes.
Sha256Digest headerMac(std::string_view macInput, const FileKey& fileKey) {
    const DerivedKey macKey = hkdfSha256(fileKey.bytes(), {}, "header");
    return hmacSha256(macKey.bytes(), bytesOf(macInput));
}

// The header's lines, read one at a time; each line read is kept, with its
// line feed, as the text the MAC covers.
class HeaderLines {
public:
    explicit HeaderLines(BufferedSource& in) : in_(in) {}

    // The version line, checked.
    void readVersion() {
        // Peeks rather than reads, so input that is not age is refused before any of it is
        // consumed. The size check catches input shorter than the prefix, where std::equal
        // compares only the bytes present.
        const std::span<const unsigned char> start = in_.peek(std::strlen(VersionPrefix));
        if (!std::equal(start.begin(), start.end(), VersionPrefix) || start.size() < std::strlen(VersionPrefix))
            throw Failure(Reason::NotAgeFile);
        std::string line;
        const BufferedSource::LineEnd end = in_.readLine(line, MaxHeaderLine);
        // A version line with no feed after it is an unfinished header, not a wrong version.
        if (end == BufferedSource::LineEnd::EndOfInput) throw Failure(Reason::Truncated);
        if (end == BufferedSource::LineEnd::TooLong || line != VersionLine) throw Failure(Reason::UnsupportedVersion);
        keep(line);
    }

    std::string next() {
        std::string line;
        switch (in_.readLine(line, MaxHeaderLine)) {
            case BufferedSource::LineEnd::Found: break;
            case BufferedSource::LineEnd::EndOfInput: throw Failure(Reason::Truncated);
            case BufferedSource::LineEnd::TooLong: malformedHeader("a header line longer than 16 KiB");
        }
        keep(line);
        return line;
    }

    std::string& text() { return text_; }

private:
    void keep(const std::string& line) {
        // The +1 counts the line feed. The limit bounds the whole kept text, however many lines
        // fit under the per-line limit.
        if (text_.size() + line.size() + 1 > MaxHeaderBytes) malformedHeader("a header longer than 1 MiB");
        text_ += line;
        text_ += '\n';
    }

    BufferedSource& in_;
    std::string text_;
};

Sha256Digest parseMac(std::string_view line) {
    // line is "---" and what follows it.
    if (line.size() != MacMark.size() + 1 + MacColumns || line[MacMark.size()] != ' ')
        malformedHeader("a MAC line that is not \"--- \" and 43 base64 characters");
    const std::optional<std::vector<unsigned char>> mac = decodeBase64Unpadded(line.substr(MacMark.size() + 1));
    if (!mac) malformedHeader("a MAC that is not canonical base64");
    Sha256Digest digest;
    std::memcpy(digest.data(), mac->data(), digest.size());
    return digest;
}

}  // namespace

Header readHeader(BufferedSource& in) {
    HeaderLines lines(in);
    lines.readVersion();
    Header header;
    while (true) {
        const std::string line = lines.next();
        // A stanza's body lines are read through the same HeaderLines, so they also land in the
        // MAC input.
        if (line.starts_with(StanzaMark)) {
            header.stanzas.push_back(
                parseStanza(std::string_view(line).substr(StanzaMark.size()), [&] { return lines.next(); }));
        } else if (line.starts_with(MacMark)) {
            // At least one stanza must come before the MAC line.
            if (header.stanzas.empty()) malformedHeader("no recipient stanza");
            header.mac = parseMac(line);
            // The MAC covers the header up to "---", without the space and what follows.
            std::string& text = lines.text();
            // Drops the space, the 43 MAC characters and the kept feed, which is 47 + 1 - 3 = 45
            // bytes, leaving text that ends in "---".
            text.resize(text.size() - (line.size() + 1 - MacMark.size()));
            header.macInput = std::move(text);
            return header;
        } else {
            malformedHeader("a header line that is neither a stanza nor the MAC");
        }
    }
}

std::string headerText(const std::vector<Stanza>& stanzas, const FileKey& fileKey) {
    std::string text = std::string(VersionLine) + '\n';
    for (const Stanza& stanza : stanzas) text += stanzaText(stanza);
    text += MacMark;
    // The MAC is taken over text ending in "---", the same span readHeader keeps, before the space
    // and the MAC are appended.
    const Sha256Digest mac = headerMac(text, fileKey);
    text += ' ' + encodeBase64Unpadded(mac) + '\n';
    return text;
}

bool macMatches(const Header& header, const FileKey& fileKey) {
    // The constant-time comparison keeps the time taken from showing how many leading MAC bytes
    // match.
    return equalInConstantTime(headerMac(header.macInput, fileKey), header.mac);
}

}  // namespace age
