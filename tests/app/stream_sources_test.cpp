// Inputs read front to back, as the command line reads them: a FIFO whose
// ciphertext comes slowly is decrypted as it comes, a pipe's plaintext waits
// in a private temporary file until it ends, and an endless input is found
// too large as soon as it passes the limit.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "app/files/block_stream.h"
#include "app/files/ciphertext_check.h"
#include "app/files/spool_file.h"
#include "app/files/stream_input.h"
#include "testing/temp_dir.h"
#include "testing/test_keys.h"
#include "tests/support/fault_injection.h"
#include "tests/support/rsa_oracle.h"

namespace {

std::string sample(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + 5);
    return bytes;
}

void writeAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// What a job wrote, and a wait for its first bytes.
struct Collected {
    std::mutex lock;
    std::condition_variable grew;
    std::string bytes;

    WriteNext writer() {
        return [this](std::span<const unsigned char> piece) {
            std::lock_guard<std::mutex> hold(lock);
            bytes.append(piece.begin(), piece.end());
            grew.notify_all();
            return true;
        };
    }
    bool waitForBytes() {
        std::unique_lock<std::mutex> hold(lock);
        return grew.wait_for(hold, std::chrono::seconds(60), [this] { return !bytes.empty(); });
    }
};

// The writer sends half the ciphertext and waits for plaintext to come out
// before it sends the rest: a job that waited for the input's end would
// never give any (the wait then ends after a minute and the test fails).
TEST(StreamSources, AFifosCiphertextIsDecryptedAsItComes) {
    const TestKey& key = testKey512();
    const std::string plain = sample(20000);
    const std::string cipher = oracleBlocks(recordOf(plain), 63, 64, key.publicExp, key.modulus);
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    Collected out;
    bool plaintextBeforeTheEnd = false;
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        writeAll(fd, cipher.substr(0, cipher.size() / 2));
        plaintextBeforeTheEnd = out.waitForBytes();
        writeAll(fd, cipher.substr(cipher.size() / 2));
        ::close(fd);
    });
    std::optional<StreamInput> input = StreamInput::open(fifo);
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->size(), -1);
    const CiphertextCheck check(512, key.modulus);
    const PreparedKey prepared(512, key.modulus.c_str(), key.privateExp.c_str());
    StreamJob job;
    job.key = &prepared;
    job.inputBytes = input->size();
    job.read = [&](unsigned char* into, std::size_t count) { return input->read(into, count); };
    job.write = out.writer();
    job.check = &check;
    const StreamOutcome outcome = decryptStreamed(job);
    writer.join();
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_TRUE(plaintextBeforeTheEnd);
    EXPECT_EQ(out.bytes, plain);
}

// The spool of a job: the one file in the process's open files under the
// temporary folder; its mode, and whether it still has a name there.
struct SpoolSeen {
    int files = 0;
    mode_t mode = 0;
    bool named = false;
};
SpoolSeen spoolsUnder(const std::filesystem::path& folder) {
    SpoolSeen seen;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (error || target.rfind(folder.string() + "/", 0) != 0) continue;
        struct stat info {};
        ::stat(entry.path().c_str(), &info);
        ++seen.files;
        seen.mode = info.st_mode & 07777;
        seen.named = target.find("(deleted)") == std::string::npos;
    }
    return seen;
}

// A pipe's plaintext goes to an owner-only temporary file without a name in
// $TMPDIR, then encrypts to the ciphertext of the whole, size field first.
TEST(StreamSources, APipesPlaintextWaitsInAPrivateFileAndEncryptsWhole) {
    const TestKey& key = testKey512();
    const std::string plain = sample(70000);  // more than a pipe holds
    TempDir spools;
    ::setenv("TMPDIR", spools.path().c_str(), 1);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        writeAll(ends[1], plain);
        ::close(ends[1]);
    });
    std::optional<StreamInput> input = StreamInput::open("/dev/fd/" + std::to_string(ends[0]));
    ::close(ends[0]);
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->size(), -1);
    std::optional<SpoolFile> spool = SpoolFile::create();
    ASSERT_TRUE(spool.has_value());
    const SpoolSeen seen = spoolsUnder(spools.path());
    EXPECT_EQ(seen.files, 1);
    EXPECT_EQ(seen.mode, 0600u);
    EXPECT_FALSE(seen.named);
    EXPECT_TRUE(std::filesystem::is_empty(spools.path()));
    const SpoolOutcome spooled =
        spoolInput([&](unsigned char* into, std::size_t count) { return input->read(into, count); }, 1 << 20, *spool,
                   4096);
    writer.join();
    ::unsetenv("TMPDIR");
    ASSERT_EQ(spooled.kind, SpoolOutcome::Spooled);
    EXPECT_EQ(spool->size(), static_cast<std::int64_t>(plain.size()));

    Collected out;
    const PreparedKey prepared(512, key.modulus.c_str(), key.publicExp.c_str());
    StreamJob job;
    job.key = &prepared;
    job.inputBytes = spool->size();
    job.read = spool->reader();
    job.write = out.writer();
    job.chunkBytes = 63 * 100;
    EXPECT_TRUE(encryptStreamed(job).succeeded());
    EXPECT_EQ(out.bytes, oracleBlocks(recordOf(plain), 63, 64, key.publicExp, key.modulus));
}

// An input that never ends (think `head -c 3G /dev/zero`) is refused once it
// passes the limit: one byte past it is read, no more.
TEST(StreamSources, AnEndlessInputIsTooLargeAsSoonAsItPassesTheLimit) {
    std::int64_t given = 0;
    const ReadNext endless = [&given](unsigned char* into, std::size_t count) {
        std::fill_n(into, count, 0);
        given += static_cast<std::int64_t>(count);
        return static_cast<std::int64_t>(count);
    };
    for (std::int64_t largest : {0, 1, 4095, 4096, 100000}) {
        SCOPED_TRACE(largest);
        given = 0;
        std::optional<SpoolFile> spool = SpoolFile::create();
        ASSERT_TRUE(spool.has_value());
        EXPECT_EQ(spoolInput(endless, largest, *spool, 4096).kind, SpoolOutcome::TooLarge);
        EXPECT_EQ(given, largest + 1);
        EXPECT_LE(spool->size(), largest);
    }
    // Its buffer comes from the engine's allocation primitive: a failure is
    // reported before anything is read.
    given = 0;
    std::optional<SpoolFile> spool = SpoolFile::create();
    ASSERT_TRUE(spool.has_value());
    InjectedFault fault(1);
    EXPECT_EQ(spoolInput(endless, 100, *spool, 4096).kind, SpoolOutcome::NoMemory);
    EXPECT_EQ(given, 0);
}

}  // namespace
