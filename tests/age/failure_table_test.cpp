// Every defect of a sealed file gives its own reason and message, and no
// plaintext is given out beyond the chunks that authenticated before it.

#include <gtest/gtest.h>

#include <functional>

#include "tests/age/age_test_support.h"

namespace {

// One stored chunk: a full plaintext chunk plus its AEAD tag.
constexpr std::size_t Sealed = age::SealedChunkBytes;


// The search finds the MAC line, which is the first line starting with "---", and returns the
// position just after its newline, where the payload nonce begins. Base64 stanza bodies contain no
// '-', so the search cannot stop inside a stanza. The nonce bytes are 0x5A, not a newline, so the
// search cannot stop there either.
std::size_t headerEnd(const Bytes& file) {
    const std::string text = textOf(file);
    return text.find('\n', text.find("\n---") + 1) + 1;
}

// Where chunk `number` (from 1) begins.
std::size_t chunkStart(const Bytes& file, std::size_t number) {
    // For example, chunk 3 starts at headerEnd, plus the nonce, plus 2 * Sealed.
    return headerEnd(file) + age::PayloadNonceBytes + (number - 1) * Sealed;
}

// The position of the first character of the line that starts with `prefix`.
std::size_t lineStart(const Bytes& file, const std::string& prefix) {
    const std::string text = textOf(file);
    // The +1 steps past the matched newline to the first character of the prefix.
    return text.find("\n" + prefix) + 1;
}

// When the file opens fully, failure stays empty. When it fails, released is the sum of the sizes
// returned by next() before the exception.
struct Opened {
    std::size_t released = 0;  // plaintext bytes given before the failure
    std::optional<age::Failure> failure;
};

// The counting happens inside the try block, so bytes returned before a failure are still added to
// released.
Opened openCounting(const AgeTestKey& key, const Bytes& file) {
    Opened opened;
    try {
        age::SpanSource source(file);
        age::BufferedSource in(source);
        age::AgeReader reader(key.identity(), in);
        while (!reader.finished()) opened.released += reader.next().size();
    } catch (const age::Failure& failure) {
        opened.failure = failure;
    }
    return opened;
}

TEST(FailureTableTest, EachDefectHasItsOwnReason) {
    const AgeTestKey& key = ageTestKey(2048);
    // Three full chunks, the last one final; a second file whose header has
    // an X25519 stanza before ours.
    const Bytes base = craftFile(key, {{Chunk, false}, {Chunk, false}, {Chunk, true}});
    // In this file our key cannot open the X25519 stanza. A change there therefore leaves our own
    // unwrapping intact and can only show up as a MAC mismatch.
    Bytes withOther;
    {
        age::FileKey fileKey;
        age::fillRandom(fileKey.bytes());
        const std::vector<age::Stanza> stanzas = {{{"X25519", "O6DLx/wDIawpUC978NSPjYvrfDtJVnZApXKp4FMPHCY"}, patternBytes(32)},
                                                  key.recipient().wrap(fileKey)};
        withOther = bytesOf(age::headerText(stanzas, fileKey));
        const Bytes payload = craftPayload(fileKey, {{10, true}});
        withOther.insert(withOther.end(), payload.begin(), payload.end());
    }
    // Each lambda takes the file by value, so every case changes its own copy and base stays
    // unchanged.
    auto changed = [](Bytes file, std::size_t at, unsigned char value) {
        file[at] = value;
        return file;
    };
    auto flipped = [](Bytes file, std::size_t at) {
        file[at] ^= 0x01;
        return file;
    };
    auto cut = [](Bytes file, std::size_t length) {
        file.resize(length);
        return file;
    };
    auto appended = [](Bytes file, const Bytes& more) {
        file.insert(file.end(), more.begin(), more.end());
        return file;
    };
    // A base64 character of the first full body line of our stanza, and one
    // that differs from it.
    const std::size_t bodyAt = lineStart(base, "-> ssh-rsa") + textOf(base).substr(lineStart(base, "-> ssh-rsa")).find('\n') + 10;
    // The replacement character is always different from the one it replaces.
    const unsigned char otherChar = base[bodyAt] == 'A' ? 'B' : 'A';
    // "-> ssh-rsa " is 11 characters long, so this is the first character of the stanza's tag
    // argument.
    const std::size_t tagAt = lineStart(base, "-> ssh-rsa") + 11;
    // The position just past "--- ": the first base64 character of the MAC.
    const std::size_t macAt = lineStart(base, "--- ") + 4;

    struct Case {
        const char* what;
        Bytes file;
        age::Reason reason;
        std::string message;
        std::size_t released;
    };
    // The released counts show that each chunk is given out only once what follows it has been
    // checked. Cutting the file at chunk 3's start releases just chunk 1 even though chunk 2 is
    // whole, and an extra chunk after the final one withholds that final chunk.
    const Case cases[] = {
        {"our stanza's body changed", changed(base, bodyAt, otherChar), age::Reason::StanzaChanged,
         "the stanza for this key was changed", 0},
        {"another recipient's stanza changed", changed(withOther, lineStart(withOther, "-> X25519") + 10, 'A'),
         age::Reason::HeaderChanged, "the header was changed (MAC)", 0},
        {"a wrong tag", changed(base, tagAt, base[tagAt] == 'A' ? 'B' : 'A'), age::Reason::NoMatchingKey,
         "no key matches this file", 0},
        {"bad base64 in the body", changed(base, bodyAt, '*'), age::Reason::MalformedHeader,
         "malformed header: a stanza body line with a character outside base64", 0},
        {"a changed MAC", changed(base, macAt, base[macAt] == 'A' ? 'B' : 'A'), age::Reason::HeaderChanged,
         "the header was changed (MAC)", 0},
        {"a bit flipped in the first chunk", flipped(base, chunkStart(base, 1) + 7), age::Reason::Damaged,
         "damaged at chunk 1", 0},
        {"a bit flipped in the middle chunk", flipped(base, chunkStart(base, 2) + Chunk / 2), age::Reason::Damaged,
         "damaged at chunk 2", Chunk},
        {"a bit flipped in the last chunk's tag", flipped(base, base.size() - 1), age::Reason::Damaged,
         "damaged at chunk 3", 2 * Chunk},
        {"cut at a chunk boundary", cut(base, chunkStart(base, 3)), age::Reason::Truncated, "truncated", Chunk},
        {"cut inside a chunk", cut(base, base.size() - 100), age::Reason::DamagedOrCut,
         "damaged at chunk 3, or truncated inside it", 2 * Chunk},
        {"cut after the header", cut(base, headerEnd(base)), age::Reason::Truncated, "truncated", 0},
        {"cut inside the nonce", cut(base, headerEnd(base) + 5), age::Reason::Truncated, "truncated", 0},
        {"cut inside the header", cut(base, headerEnd(base) - 10), age::Reason::Truncated, "truncated", 0},
        {"an extra chunk", appended(base, Bytes(base.begin() + chunkStart(base, 1), base.begin() + chunkStart(base, 2))),
         age::Reason::DataAfterEnd, "data after the end", 2 * Chunk},
        {"trailing bytes", appended(base, bytesOf("\n")), age::Reason::DataAfterEnd, "data after the end", 2 * Chunk},
        {"an empty final chunk after data", craftFile(key, {{Chunk, false}, {0, true}}), age::Reason::EmptyLastChunk,
         "empty last chunk after data", Chunk},
        {"an empty final chunk after a final chunk", craftFile(key, {{Chunk, true}, {0, true}}),
         age::Reason::DataAfterEnd, "data after the end", 0},
        {"an empty payload without its empty chunk", craftFile(key, {}), age::Reason::Truncated, "truncated", 0},
        {"a short chunk that is not final", craftFile(key, {{100, false}}), age::Reason::DamagedOrCut,
         "damaged at chunk 1, or truncated inside it", 0},
    };
    // ASSERT_TRUE ends the test at the first case that opens without a failure, since the checks
    // after it would dereference an empty optional.
    for (const Case& c : cases) {
        const Opened opened = openCounting(key, c.file);
        ASSERT_TRUE(opened.failure) << c.what << ": opened";
        EXPECT_EQ(opened.failure->reason(), c.reason) << c.what;
        EXPECT_EQ(std::string(opened.failure->what()), c.message) << c.what;
        EXPECT_EQ(opened.released, c.released) << c.what;
    }
    // The files they were made from open.
    EXPECT_EQ(openCounting(key, base).released, 3 * Chunk);
    EXPECT_EQ(openCounting(key, withOther).released, 10u);
    EXPECT_FALSE(openCounting(key, craftFile(key, {{0, true}})).failure);
}

}  // namespace
