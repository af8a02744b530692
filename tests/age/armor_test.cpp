// ASCII armor: strict PEM both ways, white space around the block and CRLF
// line ends taken, every other departure refused.

#include <gtest/gtest.h>

#include "app/files/age/armor.h"
#include "app/files/age/base64.h"
#include "tests/age/age_test_support.h"

namespace {

// The text is taken only after finish, the writer's last call, so the sink holds the whole block
// from the begin marker to the end marker.
std::string armorOf(const std::vector<unsigned char>& bytes) {
    age::VectorSink sink;
    age::ArmorWriter writer(sink);
    writer.write(bytes);
    writer.finish();
    return textOf(sink.bytes());
}

// The output buffer is sized to the input text because base64 never decodes to more bytes than it
// has characters (four characters give at most three bytes). readFull reports how many bytes it
// filled, and the resize trims the buffer to that count.
std::vector<unsigned char> unarmor(const std::string& text) {
    const std::vector<unsigned char> bytes = bytesOf(text);
    age::SpanSource source(bytes);
    age::BufferedSource in(source);
    age::ArmorReader reader(in);
    std::vector<unsigned char> out(bytes.size());
    out.resize(age::readFull(reader, out));
    return out;
}

TEST(ArmorTest, WritesPaddedLinesOfSixtyFourColumnsBetweenTheMarkers) {
    // 48 bytes encode to exactly 64 characters, so 47, 48 and 49 fall just under, on and just over
    // one full line, and 96 gives two full lines. With 49 bytes the body is 68 characters: one
    // line of 64, then a last line of 4 ending in "==".
    for (std::size_t size : {1, 47, 48, 49, 96, 1000}) {
        const std::vector<unsigned char> bytes = patternBytes(size);
        const std::string text = armorOf(bytes);
        std::string body;
        std::size_t start = 0;
        std::vector<std::string> lines;
        // Only text up to each '\n' becomes a line, so the end marker is counted only if the
        // writer ends it with a newline.
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), age::ArmorBegin);
        EXPECT_EQ(lines.back(), age::ArmorEnd);
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
            // Full lines, then the last one, of 64 columns at most.
            if (i + 2 < lines.size()) {
                EXPECT_EQ(lines[i].size(), 64u) << size;
            }
            EXPECT_LE(lines[i].size(), 64u) << size;
            body += lines[i];
        }
        // Joining the body lines must give exactly the padded encoding, so no extra characters may
        // appear inside the lines.
        EXPECT_EQ(body, age::encodeBase64Padded(bytes));
        EXPECT_EQ(unarmor(text), bytes) << size;
    }
}

TEST(ArmorTest, TakesWhiteSpaceAroundTheBlockAndCrlfLineEnds) {
    const std::vector<unsigned char> bytes = patternBytes(100);
    const std::string text = armorOf(bytes);
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Spaces, tabs and CRLF blank lines before the block, and blank lines after it, must not
    // change the decoded bytes.
    EXPECT_EQ(unarmor(" \n\t\r\n" + text + "\n  \n"), bytes);
    EXPECT_EQ(unarmor(crlf), bytes);
    // The probe skips leading newlines and spaces, but any other character before the marker makes
    // it answer false.
    EXPECT_TRUE(age::startsWithArmor(bytesOf("\n\n  " + text)));
    EXPECT_FALSE(age::startsWithArmor(bytesOf("x" + text)));
}

TEST(ArmorTest, RefusesEachDepartureFromStrictPem) {
    const std::string begin = std::string(age::ArmorBegin) + "\n";
    const std::string end = std::string(age::ArmorEnd) + "\n";
    const std::string full = std::string(64, 'A') + "\n";
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    // The messages are compared in full. In "padding before the last line", 60 'A's plus "AA=="
    // make a full 64-column line that already ends in padding, so the "AAAA" line after it comes
    // after the last line.
    const Case cases[] = {
        {"another label", "-----BEGIN AGE FILE-----\nAAAA\n" + end,
         "malformed armor: no \"-----BEGIN AGE ENCRYPTED FILE-----\" line"},
        {"text before the block", "hello\n" + begin + "AAAA\n" + end,
         "malformed armor: no \"-----BEGIN AGE ENCRYPTED FILE-----\" line"},
        {"a line of 65 columns", begin + std::string(65, 'A') + "\n" + end,
         "malformed armor: a line longer than 64 columns"},
        {"a short line before the last", begin + "AAAA\n" + full + end,
         "malformed armor: a line after the last one of the block"},
        {"padding before the last line", begin + std::string(60, 'A') + "AA==\n" + "AAAA\n" + end,
         "malformed armor: a line after the last one of the block"},
        {"an empty line", begin + "\n" + end, "malformed armor: an empty line"},
        {"a last line without its padding", begin + "AAA\n" + end,
         "malformed armor: a line that is not canonical padded base64"},
        {"padding that is not canonical", begin + "AB==\n" + end,
         "malformed armor: a line that is not canonical padded base64"},
        {"a space inside a line", begin + "AA AA\n" + end,
         "malformed armor: a line that is not canonical padded base64"},
        {"no end line", begin + "AAAA\n", "truncated"},
        {"text after the end", begin + "AAAA\n" + end + "more\n", "data after the end"},
    };
    // If unarmor returns, the reader accepted a text it should refuse. Only age::Failure is
    // caught, so any other exception type escapes and fails the test.
    for (const Case& c : cases) {
        try {
            unarmor(c.text);
            ADD_FAILURE() << c.what << ": read";
        } catch (const age::Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), c.message) << c.what;
        }
    }
}

}  // namespace
