// The header's syntax: stanzas wrapped at 64 columns, the MAC over the text
// before "--- ", and a distinct refusal for each way a header breaks the rules.

#include <gtest/gtest.h>

#include "app/files/age/failure.h"
#include "app/files/age/header.h"
#include "tests/age/age_test_support.h"

namespace {

// The header is read from text in memory through the same buffered source the file reader uses.
age::Header readHeaderOf(const std::string& text) {
    const std::vector<unsigned char> bytes = bytesOf(text);
    age::SpanSource source(bytes);
    age::BufferedSource in(source);
    return age::readHeader(in);
}

// The key bytes are 0, 1, 2, and so on, so the MAC is the same on every run.
age::FileKey fixedFileKey() {
    age::FileKey key;
    for (std::size_t i = 0; i < age::FileKeyBytes; ++i) key.data()[i] = static_cast<unsigned char>(i);
    return key;
}

TEST(HeaderTest, WrapsBodiesAtSixtyFourColumnsEndingWithAShorterLine) {
    struct Case {
        std::size_t bodyBytes;
        std::vector<std::size_t> lineLengths;  // of the body lines
    };
    // Body lines use unpadded base64 wrapped at 64 columns, and the last line must be shorter than
    // 64. That is why 48 bytes (exactly 64 characters) need an extra empty line. 256 bytes give
    // 342 characters, which is 5 × 64 + 22.
    const Case cases[] = {
        {0, {0}}, {32, {43}}, {47, {63}}, {48, {64, 0}}, {49, {64, 2}}, {96, {64, 64, 0}},
        {256, {64, 64, 64, 64, 64, 22}},
    };
    for (const Case& c : cases) {
        const age::Stanza stanza{{"test", "arg"}, patternBytes(c.bodyBytes)};
        const std::string text = age::stanzaText(stanza);
        std::vector<std::size_t> lengths;
        // The search starts after the first newline, which skips the "-> test arg" line so that
        // only body lines are measured.
        std::size_t start = text.find('\n') + 1;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lengths.push_back(end - start);
        EXPECT_EQ(lengths, c.lineLengths) << c.bodyBytes;
        // "-> test arg\n" is exactly 12 characters long.
        EXPECT_EQ(text.substr(0, 12), "-> test arg\n");
    }
}

TEST(HeaderTest, ReadsBackWhatItWritesWithTheMacCoveringTheTextBeforeTheSpace) {
    const std::vector<age::Stanza> stanzas = {
        {{"X25519", "abc"}, patternBytes(32)}, {{"example.com/enigma", "x", "y=z"}, patternBytes(48)}, {{"empty"}, {}}};
    const age::FileKey key = fixedFileKey();
    const std::string text = age::headerText(stanzas, key);
    const age::Header header = readHeaderOf(text + "payload");
    ASSERT_EQ(header.stanzas.size(), stanzas.size());
    for (std::size_t i = 0; i < stanzas.size(); ++i) {
        EXPECT_EQ(header.stanzas[i].arguments, stanzas[i].arguments);
        EXPECT_EQ(header.stanzas[i].body, stanzas[i].body);
    }
    // rfind finds the MAC line because base64 contains no '-'. The MAC input ends at "---", before
    // the space and the MAC itself.
    EXPECT_EQ(header.macInput, text.substr(0, text.rfind("---") + 3));
    EXPECT_TRUE(age::macMatches(header, key));
    age::FileKey other = key;
    // Changing one bit of the file key must be enough to make the MAC fail.
    other.data()[0] ^= 1;
    EXPECT_FALSE(age::macMatches(header, other));
}

TEST(HeaderTest, LeavesTheInputAtThePayload) {
    const age::FileKey key = fixedFileKey();
    // The bytes after the header look like another header line. This checks that readHeader stops
    // right after the MAC line's newline.
    const std::vector<unsigned char> bytes = bytesOf(age::headerText({{{"a"}, {}}}, key) + "\n-> payload");
    age::SpanSource source(bytes);
    age::BufferedSource in(source);
    age::readHeader(in);
    std::vector<unsigned char> rest(64);
    rest.resize(age::readFull(in, rest));
    EXPECT_EQ(textOf(rest), "\n-> payload");
}

TEST(HeaderTest, RefusesEachBrokenRuleWithItsOwnReason) {
    // 43 'A's decode to 32 zero bytes. The last of those 43 characters carries two unused bits, so
    // "42 'A's then 'B'" (value 1) sets one of them and is not canonical.
    const std::string mac = "--- " + std::string(43, 'A') + "\n";
    const std::string v1 = "age-encryption.org/v1\n";
    struct Case {
        const char* what;
        std::string text;
        age::Reason reason;
        std::string message;
    };
    // "another version" and "an empty file" are refused before any stanza is parsed. The
    // truncation cases end where a 64-column body line or the missing MAC leaves the header
    // waiting for more input.
    const Case cases[] = {
        {"another file", "hello world\n", age::Reason::NotAgeFile, "not an age file"},
        {"an empty file", "", age::Reason::NotAgeFile, "not an age file"},
        {"another version", "age-encryption.org/v2\n-> a\n\n" + mac, age::Reason::UnsupportedVersion,
         "unsupported age version"},
        {"the version line cut", "age-encryption.org/v1", age::Reason::Truncated, "truncated"},
        {"cut inside a stanza", v1 + "-> a\n" + std::string(64, 'A') + "\n", age::Reason::Truncated, "truncated"},
        {"cut before the MAC", v1 + "-> a\n\n", age::Reason::Truncated, "truncated"},
        {"no stanza", v1 + mac, age::Reason::MalformedHeader, "malformed header: no recipient stanza"},
        {"two spaces between arguments", v1 + "-> a  b\n\n" + mac, age::Reason::MalformedHeader,
         "malformed header: an empty stanza argument"},
        {"a trailing space", v1 + "-> a \n\n" + mac, age::Reason::MalformedHeader,
         "malformed header: an empty stanza argument"},
        {"no argument", v1 + "-> \n\n" + mac, age::Reason::MalformedHeader,
         "malformed header: an empty stanza argument"},
        {"a control character in an argument", v1 + "-> a\tb\n\n" + mac, age::Reason::MalformedHeader,
         "malformed header: a stanza argument with a character that is not visible ASCII"},
        {"a body line of 65 columns", v1 + "-> a\n" + std::string(65, 'A') + "\n\n" + mac,
         age::Reason::MalformedHeader, "malformed header: a stanza body line longer than 64 columns"},
        {"padding in a body", v1 + "-> a\nZg==\n" + mac, age::Reason::MalformedHeader,
         "malformed header: a stanza body line with a character outside base64"},
        {"a carriage return", v1 + "-> a\nZg\r\n" + mac, age::Reason::MalformedHeader,
         "malformed header: a stanza body line with a character outside base64"},
        {"a body that is not canonical", v1 + "-> a\nZh\n" + mac, age::Reason::MalformedHeader,
         "malformed header: a stanza body that is not canonical base64"},
        {"a MAC without its space", v1 + "-> a\n\n---" + std::string(43, 'A') + "\n", age::Reason::MalformedHeader,
         "malformed header: a MAC line that is not \"--- \" and 43 base64 characters"},
        {"a short MAC", v1 + "-> a\n\n--- " + std::string(42, 'A') + "\n", age::Reason::MalformedHeader,
         "malformed header: a MAC line that is not \"--- \" and 43 base64 characters"},
        {"a MAC that is not canonical", v1 + "-> a\n\n--- " + std::string(42, 'A') + "B\n",
         age::Reason::MalformedHeader, "malformed header: a MAC that is not canonical base64"},
        {"a stray line", v1 + "-> a\n\nhello\n" + mac, age::Reason::MalformedHeader,
         "malformed header: a header line that is neither a stanza nor the MAC"},
        {"an arrow without its space", v1 + "->a\n\n" + mac, age::Reason::MalformedHeader,
         "malformed header: a header line that is neither a stanza nor the MAC"},
        {"a line of 20000 characters", v1 + "-> " + std::string(20000, 'a') + "\n\n" + mac,
         age::Reason::MalformedHeader, "malformed header: a header line longer than 16 KiB"},
    };
    // Reading must throw age::Failure with the expected reason and message. If it returns instead,
    // the case was accepted.
    for (const Case& c : cases) {
        try {
            readHeaderOf(c.text);
            ADD_FAILURE() << c.what << ": read";
        } catch (const age::Failure& failure) {
            EXPECT_EQ(failure.reason(), c.reason) << c.what;
            EXPECT_EQ(std::string(failure.what()), c.message) << c.what;
        }
    }
}

TEST(HeaderTest, RefusesAHeaderOverOneMebibyte) {
    std::string text = "age-encryption.org/v1\n";
    // Each stanza line is about 10000 characters, under the 16 KiB per-line limit. Only the total
    // size of the header can therefore trigger the refusal.
    const std::string stanza = "-> a " + std::string(10000, 'b') + "\n\n";
    while (text.size() <= age::MaxHeaderBytes) text += stanza;
    try {
        readHeaderOf(text);
        ADD_FAILURE() << "read";
    } catch (const age::Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "malformed header: a header longer than 1 MiB");
    }
}

}  // namespace
