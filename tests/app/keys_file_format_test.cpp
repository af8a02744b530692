// The key file reader and the key file bytes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/files/key_file.h"
#include "testing/temp_dir.h"

namespace {

TEST(KeysFileFormat, ReadsLinesAsATextModeStreamWithTheirLimits) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::string size, exponent, modulus;
    };
    const std::string a519(519, 'A'), b600(600, 'B');
    const Case cases[] = {
        {"crlf", "512\r\nAB\r\nCD\r\n", "512\n", "AB\n", "CD\n"},
        {"lf", "512\nAB\nCD\n", "512\n", "AB\n", "CD\n"},
        {"no last line end", "512\r\nAB\r\nCD", "512\n", "AB\n", "CD"},
        {"lone cr kept", "51\r2\r\nA\rB\r\n", "51\r2\n", "A\rB\n", ""},
        {"empty", "", "", "", ""},
        {"line 1 over 7", "123456789\nX\n", "1234567", "89\n", "X\n"},
        {"line 2 of 519 and its end", "1\n" + a519 + "\r\nZ\n", "1\n", a519, "\n"},
        {"line 2 over 519", "1\n" + b600 + "\n", "1\n", b600.substr(0, 519), b600.substr(519) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto lines = readKeyFileLines(dir.write("key.bin", c.bytes));
        ASSERT_TRUE(lines);
        EXPECT_EQ(lines->size, c.size);
        EXPECT_EQ(lines->exponent, c.exponent);
        EXPECT_EQ(lines->modulus, c.modulus);
    }
    EXPECT_FALSE(readKeyFileLines(dir.file("missing.bin")));
}

TEST(KeysFileFormat, KeySizeIsTheLeadingDecimalNumber) {
    const std::pair<const char*, long> cases[] = {
        {"512\n", 512},   {"+512\n", 512}, {"  1024", 1024}, {"\t2048x", 2048}, {"-512", -512},
        {"4096", 4096},   {"word\n", 0},   {"", 0},          {"+", 0},          {"1536bit", 1536},
        {"9999999", 9999999},
    };
    for (auto [line, size] : cases) EXPECT_EQ(keySizeOfLine(line), size) << line;
}

TEST(KeysFileFormat, KeyTextDropsTheLineEndThenCuts) {
    EXPECT_EQ(keyTextOfLine("ABC\n", 128), "ABC");
    EXPECT_EQ(keyTextOfLine("ABC\r\n", 128), "ABC");
    EXPECT_EQ(keyTextOfLine("ABC", 128), "ABC");
    EXPECT_EQ(keyTextOfLine("ABC\r", 128), "ABC\r");
    EXPECT_EQ(keyTextOfLine(std::string(128, 'F') + "\n", 128), std::string(128, 'F'));
    EXPECT_EQ(keyTextOfLine(std::string(300, 'E') + "\n", 128), std::string(128, 'E'));
    EXPECT_EQ(keyTextOfLine("", 128), "");
    // A zero byte ends the text, as it ends the text the engine reads.
    EXPECT_EQ(keyTextOfLine(std::string("0001\0 0001\n", 11), 128), "0001");
    EXPECT_EQ(keyTextOfLine(std::string("\0ABC", 4), 128), "");
}

TEST(KeysFileFormat, BytesAreThreeCrLfLines) {
    EXPECT_EQ(keyFileBytes("1024", "10001", "C0FFEE"), "1024\r\n10001\r\nC0FFEE\r\n");
    EXPECT_EQ(keyFileBytes("512", "", ""), "512\r\n\r\n\r\n");
}

}  // namespace
