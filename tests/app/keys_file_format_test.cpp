// The key file reader and the key file bytes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/files/key_file.h"
#include "testing/temp_dir.h"

namespace {

// Lines are read whole, so that a line longer than its key allows is seen
// as such rather than cut and read on as the next line.
TEST(KeysFileFormat, ReadsWholeLinesAsATextModeStream) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::string size, exponent, modulus;
    };
    const std::string b600(600, 'B');
    const Case cases[] = {
        {"crlf", "512\r\nAB\r\nCD\r\n", "512", "AB", "CD"},
        {"lf", "512\nAB\nCD\n", "512", "AB", "CD"},
        {"no last line end", "512\r\nAB\r\nCD", "512", "AB", "CD"},
        {"lone cr kept", "51\r2\r\nA\rB\r\n", "51\r2", "A\rB", ""},
        {"empty", "", "", "", ""},
        {"line 1 over 7", "123456789\nX\n", "123456789", "X", ""},
        {"line 2 over 519", "1\n" + b600 + "\nC\n", "1", b600, "C"},
        // A zero byte ends the text, as it ends the text the engine is given.
        {"zero byte", std::string("1\n0001\0 0001\n\0ABC\n", 18), "1", "0001", ""},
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

TEST(KeysFileFormat, BytesAreThreeCrLfLines) {
    EXPECT_EQ(keyFileBytes("1024", "10001", "C0FFEE"), "1024\r\n10001\r\nC0FFEE\r\n");
    EXPECT_EQ(keyFileBytes("512", "", ""), "512\r\n\r\n\r\n");
}

}  // namespace
