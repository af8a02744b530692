// The log's views of file contents: the hexadecimal dump and the text.

#include <gtest/gtest.h>

#include <string>

#include "app/files/hex_dump.h"
#include "app/files/log_text.h"

namespace {

std::string dumpOf(const std::string& bytes) {
    return hexDump(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string textOf(const std::string& bytes) {
    return logTextOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(HexDump, ThirtyBytesPerLineEachLineBegunByALineEnd) {
    EXPECT_EQ(dumpOf(""), "");
    EXPECT_EQ(dumpOf(std::string("\x00\x0F\xA0\xFF", 4)), "\r\n000FA0FF");
    const std::string thirty(30, '\x5A');
    std::string pairs;
    for (int i = 0; i < 30; ++i) pairs += "5A";
    EXPECT_EQ(dumpOf(thirty), "\r\n" + pairs);
    EXPECT_EQ(dumpOf(thirty + "\x01"), "\r\n" + pairs + "\r\n01");
}

TEST(LogText, Utf8IsKeptAndEachIllFormedSubpartBecomesOneReplacement) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
        {std::string("ab\0cd", 5), "ab"},                     // stops at the first zero byte
        {"a\xFF" "b", "a" + R + "b"},                          // a byte that never occurs
        {"\x80\xBF", R + R},                                   // stray continuation bytes
        {"\xC0\xAF", R + R},                                   // overlong two-byte form
        {"\xE0\x80\xAF", R + R + R},                           // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},                           // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},                   // above U+10FFFF
        {"\xE6\x97" "x", R + "x"},                             // truncated, then ASCII
        {"\xF0\x9F\x98", R},                                   // truncated at the end
        {std::string("\xE6\0\x97", 3), R},                     // a zero byte inside a sequence ends the text
    };
    for (const Case& c : cases) EXPECT_EQ(textOf(c.bytes), c.shown) << c.bytes;
}

}  // namespace
