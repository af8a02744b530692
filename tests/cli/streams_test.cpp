// encrypt and decrypt on inputs without a size of their own: FIFOs (as
// process substitution gives them, for key files too) and pipes, decrypted as
// the ciphertext comes and refused where it stops being one; sealed files,
// binary and armored, told from blocks by the first bytes that come.

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/cli/cli_fixture.h"

namespace {

void writeAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Feeds a FIFO on its own thread: opening it waits for the reader.
class FifoFeed {
public:
    FifoFeed(const std::string& path, std::function<void(int fd)> feed) {
        ::mkfifo(path.c_str(), 0600);
        m_thread = std::thread([path, feed] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            feed(fd);
            ::close(fd);
        });
    }
    ~FifoFeed() { m_thread.join(); }

private:
    std::thread m_thread;
};

class CliStreams : public CliTest {
protected:
    // Runs the command line with standard input a pipe fed with `input`.
    CliResult runCliOnPipe(const std::vector<std::string>& args, const std::string& input) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return {};
        std::thread writer([&] {
            writeAll(ends[1], input);
            ::close(ends[1]);
        });
        const int saved = ::dup(STDIN_FILENO);
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        // The child's standard input from "/dev/stdin": the pipe this process
        // holds as its standard input now.
        CliResult result = runCliWith(args, "", "", "/dev/stdin");
        ::dup2(saved, STDIN_FILENO);
        ::close(saved);
        writer.join();
        return result;
    }
};

TEST_F(CliStreams, FifosAsInputAndAsKeyFile) {
    const TestKey& key = testKey512();
    writeKeyFiles(key);
    const std::string plain = sampleBytes(150000);  // more than a pipe holds
    {
        FifoFeed keyFeed(dir.file("key.fifo"), [&](int fd) { writeAll(fd, readFile("RSAkeyEC1.bin")); });
        FifoFeed dataFeed(dir.file("plain.fifo"), [&](int fd) { writeAll(fd, plain); });
        const CliResult encrypted = runCli({"encrypt", "-k", "key.fifo", "-o", "plain.enc", "plain.fifo"});
        ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    }
    EXPECT_EQ(readFile("plain.enc"), expectedCiphertext(plain, key));
    {
        // decrypt looks at the key's bytes once for every form a private key
        // may take: a FIFO gives them only once.
        FifoFeed keyFeed(dir.file("private.fifo"), [&](int fd) { writeAll(fd, readFile("RSAkeyDC1.bin")); });
        FifoFeed dataFeed(dir.file("cipher.fifo"), [&](int fd) { writeAll(fd, readFile("plain.enc")); });
        const CliResult decrypted = runCli({"decrypt", "-k", "private.fifo", "cipher.fifo"});
        ASSERT_EQ(decrypted.status, 0) << decrypted.err;
        EXPECT_EQ(decrypted.out, plain);
    }
}

TEST_F(CliStreams, APipeAsStandardInputAndAsDevStdin) {
    const TestKey& key = testKey512();
    writeKeyFiles(key);
    const std::string plain = sampleBytes(150000);
    for (const char* operand : {"-", "/dev/stdin"}) {
        SCOPED_TRACE(operand);
        const CliResult encrypted = runCliOnPipe({"encrypt", "-k", "RSAkeyEC1.bin", operand}, plain);
        ASSERT_EQ(encrypted.status, 0) << encrypted.err;
        EXPECT_EQ(encrypted.out, expectedCiphertext(plain, key));
        const CliResult decrypted = runCliOnPipe({"decrypt", "-k", "RSAkeyDC1.bin", operand}, encrypted.out);
        ASSERT_EQ(decrypted.status, 0) << decrypted.err;
        EXPECT_EQ(decrypted.out, plain);
    }
}

// The ciphertext's first part comes; only once its plaintext is out does a
// block above the modulus follow. Standard output keeps what was released;
// a named output is never put in place.
TEST_F(CliStreams, DecryptionWritesAsItReadsAndStopsAtARefusedBlock) {
    const TestKey& key = testKey512();
    writeKeyFiles(key);
    const std::string plain = sampleBytes(63 * 40);
    const std::string cipher = expectedCiphertext(plain, key);
    const std::string firstPart = cipher.substr(0, 64 * 20);
    const std::string stdoutPath = streams.file("stdout");
    auto feed = [&](int fd) {
        writeAll(fd, firstPart);
        // Waits for the plaintext of the first part (a minute at most).
        for (int i = 0; i < 6000; ++i) {
            struct stat info {};
            if (::stat(stdoutPath.c_str(), &info) == 0 && info.st_size > 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        writeAll(fd, std::string(64, '\xFF') + cipher.substr(firstPart.size()));
    };
    {
        FifoFeed dataFeed(dir.file("cipher.fifo"), feed);
        const CliResult result = runCli({"decrypt", "-k", "RSAkeyDC1.bin", "cipher.fifo"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "tessarin-cli: cipher.fifo: wrong key or not a ciphertext: block 21 is not below the modulus\n");
        EXPECT_FALSE(result.out.empty());
        EXPECT_EQ(result.out, plain.substr(0, result.out.size()));
    }
    {
        FifoFeed dataFeed(dir.file("cipher2.fifo"), [&](int fd) { writeAll(fd, firstPart + std::string(64, '\xFF')); });
        const CliResult result = runCli({"decrypt", "-k", "RSAkeyDC1.bin", "-o", "back", "cipher2.fifo"});
        EXPECT_EQ(result.status, 1);
        EXPECT_FALSE(fileExists("back"));
    }
}

// The format is told from the first bytes a pipe gives, which then go on to
// the reader: the feed sends a few bytes, too few to tell, and the rest later.
TEST_F(CliStreams, SealedFilesThroughPipesAndFifos) {
    writeKeyFiles(testKey2048());
    const std::string plain = sampleBytes(150000);  // three chunks, more than a pipe holds
    for (const char* format : {"--age", "--armor"}) {
        SCOPED_TRACE(format);
        const CliResult sealed = runCliOnPipe({"encrypt", format, "-k", "RSAkeyEC1.bin", "-"}, plain);
        ASSERT_EQ(sealed.status, 0) << sealed.err;
        for (const char* operand : {"-", "/dev/stdin"}) {
            const CliResult opened = runCliOnPipe({"decrypt", "-k", "RSAkeyDC1.bin", operand}, sealed.out);
            ASSERT_EQ(opened.status, 0) << operand << ": " << opened.err;
            EXPECT_TRUE(opened.out == plain) << operand;
        }
        {
            FifoFeed feed(dir.file("sealed.fifo"), [&](int fd) {
                writeAll(fd, sealed.out.substr(0, 5));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                writeAll(fd, sealed.out.substr(5));
            });
            const CliResult opened = runCli({"decrypt", "-k", "RSAkeyDC1.bin", "-o", "back", "sealed.fifo"});
            ASSERT_EQ(opened.status, 0) << opened.err;
        }
        EXPECT_TRUE(readFile("back") == plain);
        ::unlink(dir.file("sealed.fifo").c_str());
    }
}

// A damaged sealed file on standard input: its own message and exit 1; only
// the chunks that authenticated before it reach standard output.
TEST_F(CliStreams, ADamagedSealedFileOnAPipeIsRefusedAtItsChunk) {
    writeKeyFiles(testKey2048());
    const std::string plain = sampleBytes(150000);
    const CliResult sealed = runCli({"encrypt", "--age", "-k", "RSAkeyEC1.bin", "-"}, plain);
    ASSERT_EQ(sealed.status, 0) << sealed.err;
    std::string damaged = sealed.out;
    // The last chunk holds the rest of the file and a 16-byte tag: a bit
    // before it is in the second of three.
    damaged[damaged.size() - (plain.size() - 2 * 64 * 1024 + 16) - 1000] ^= 1;
    const CliResult opened = runCliOnPipe({"decrypt", "-k", "RSAkeyDC1.bin", "-"}, damaged);
    EXPECT_EQ(opened.status, 1);
    EXPECT_EQ(opened.err, "tessarin-cli: standard input: damaged at chunk 2\n");
    EXPECT_TRUE(opened.out == plain.substr(0, 64 * 1024));
}

// A file larger than the record's size field allows is refused from its size
// alone (a sparse file: nothing of it is on the disk); a pipe's is refused as
// soon as it passes the limit (tests/app/stream_sources_test.cpp).
TEST_F(CliStreams, AFileTooLargeForTheSizeFieldIsRefusedBeforeItIsRead) {
    writeKeyFiles(testKey512());
    const std::string huge = dir.file("huge");
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, std::int64_t{3} << 30), 0);
    ::close(fd);
    const CliResult result = runCli({"encrypt", "-k", "RSAkeyEC1.bin", "-o", "huge.enc", "huge"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tessarin-cli: huge: too large for this key (at most 2081407100 bytes)\n");
    EXPECT_FALSE(fileExists("huge.enc"));
}

}  // namespace
