// Reading files into records and the payload of a decrypted record.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/files/file_record.h"
#include "app/files/output_file.h"
#include "testing/temp_dir.h"
#include "tests/support/record_payload.h"

namespace {

TEST(RecordPayload, RunsFromByteFourForTheAnnouncedSizeNeverPastTheOutput) {
    const std::string tail = "abcdefgh";
    struct Case {
        const char* name;
        std::string sizeField;
        std::string payload;
    };
    const Case cases[] = {
        {"size 3", std::string("\x03\0\0\0", 4), "abc"},
        {"size 0", std::string("\0\0\0\0", 4), ""},
        {"exactly the output", std::string("\x08\0\0\0", 4), "abcdefgh"},
        {"beyond the output", std::string("\x09\0\0\0", 4), "abcdefgh"},
        {"2^31 - 1", std::string("\xFF\xFF\xFF\x7F", 4), "abcdefgh"},
        {"2^32 - 5: the end wraps to 2^32 - 1", std::string("\xFB\xFF\xFF\xFF", 4), "abcdefgh"},
        {"2^32 - 4: the end wraps to 0", std::string("\xFC\xFF\xFF\xFF", 4), ""},
        {"2^32 - 1: the end wraps to 3", std::string("\xFF\xFF\xFF\xFF", 4), ""},
    };
    // The end is 4 + size in 32 bits and is cut to the output's length (12 here). For 2^32 - 5 the
    // end wraps to 2^32 - 1, which is cut to 12, so the whole tail is kept. For 2^32 - 4 the end
    // is 0 and for 2^32 - 1 it is 3; both lie below byte 4, so the payload is empty.
    for (const Case& c : cases) EXPECT_EQ(recordPayloadText(c.sizeField + tail), c.payload) << c.name;
    // An output shorter than the size field gives no payload.
    EXPECT_EQ(recordPayloadText(std::string("\x03\0\0", 3)), "");
    EXPECT_TRUE(recordPayload(nullptr, 0).empty());
}

TEST(ReadRecord, TheSizeFieldCountsTheBytesActuallyRead) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string atOpening;
        std::string afterOpening;
        std::string carried;  // the file bytes in the record
    };
    const Case cases[] = {
        {"unchanged", "hello", "hello", "hello"},
        {"empty", "", "", ""},
        {"shrank after opening", "hello world", "hi", "hi"},
        {"grew after opening", "hello", "hello world", "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("f", c.atOpening);
        std::optional<InputFile> file = InputFile::open(path);
        ASSERT_TRUE(file);
        // The file is rewritten after opening: a shrunk file carries what is left, and a grown one
        // only as many bytes as it had at opening.
        dir.write("f", c.afterOpening);

        FileBytes record;
        ASSERT_EQ(readRecord(*file, record), ReadOutcome::Read);
        // One low byte and three zeros make a valid size field here, because every size in the
        // table is under 256.
        const std::string expected = std::string(1, static_cast<char>(c.carried.size())) + std::string(3, '\0') + c.carried;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.bytes.get()), record.length), expected);
        // A zero byte follows the record's last byte.
        EXPECT_EQ(record.bytes[record.length], 0);
    }
}

// A FIFO without a writer (or reader) is refused at once instead of waiting.
TEST(InputFile, DirectoriesFifosAndMissingFilesDoNotOpen) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(InputFile::open(dir.path().string()));
    // A FIFO with no writer is refused without blocking.
    EXPECT_FALSE(InputFile::open(dir.file("fifo")));
    EXPECT_FALSE(InputFile::open(dir.file("missing")));
    EXPECT_FALSE(InputFile::open(""));
    // Output creation refuses a FIFO target as well.
    EXPECT_FALSE(OutputFile::create(dir.file("fifo")));
}

}  // namespace
