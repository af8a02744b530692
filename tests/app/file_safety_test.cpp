// Faults while outputs and key pairs reach the disk, and inputs whose reported
// size is not their size. Each fault (a step that fails, a kill, an interrupt)
// is met at every step of the write in a child process, through the write
// step hook; the parent then looks at what is on the disk.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/dialog/streamed_blocks.h"
#include "app/files/input_file.h"
#include "app/files/interrupt_cleanup.h"
#include "app/files/key_file.h"
#include "app/files/key_pair_save.h"
#include "app/files/output_file.h"
#include "app/files/write_faults.h"
#include "testing/temp_dir.h"
#include "testing/test_keys.h"
#include "tests/app/run_unprivileged.h"
#include "tests/support/file_dialog_fixture.h"

namespace {

namespace fs = std::filesystem;

enum class Fault { Fails, Killed, Interrupted };

struct FaultCase {
    const char* name;
    Fault fault;
};
constexpr FaultCase Faults[] = {
    {"the step fails", Fault::Fails},
    {"kill -9 at the step", Fault::Killed},
    {"SIGTERM at the step", Fault::Interrupted},
};

// The child's fault: which step, and what happens there.
long faultStep = 0;
Fault faultKind = Fault::Fails;
long stepsCounted = 0;

bool faultAtStep(long step) {
    if (step != faultStep) return true;
    if (faultKind == Fault::Killed) ::raise(SIGKILL);
    if (faultKind == Fault::Interrupted) ::raise(SIGTERM);
    return faultKind != Fault::Fails;
}

bool countStep(long step) {
    stepsCounted = step;
    return true;
}

// Runs `body` in a child process with the interrupt cleanup installed and the
// fault set at `step` (0: none); returns its wait status.
int statusOfChild(const std::function<bool()>& body, long step, Fault fault) {
    const pid_t child = ::fork();
    if (child == 0) {
        removeTemporariesOnInterrupt();
        faultStep = step;
        faultKind = fault;
        setWriteStepHook(faultAtStep);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// How many write steps `body` takes (counted here, in this process).
long stepsOf(const std::function<bool()>& body) {
    setWriteStepHook(countStep);
    stepsCounted = 0;
    body();
    setWriteStepHook(nullptr);
    return stepsCounted;
}

// What the status says of the fault: the child ended with its own signal, or
// returned failure when the step failed.
void expectEndedBy(int status, Fault fault) {
    if (fault == Fault::Fails) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    } else {
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), fault == Fault::Killed ? SIGKILL : SIGTERM);
    }
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isTemporary(const std::string& name) { return name.rfind(".ts", 0) == 0; }

std::span<const unsigned char> textBytes(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

mode_t modeOfFile(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// A hard-linked output met by each fault at each step of its write (three
// writes, the flush, the rename): both names keep the old bytes whole, and
// only a kill, which no handler sees, leaves its temporary file behind.
TEST(FileSafety, AFaultAtAnyStepLeavesAHardLinkedOutputWhole) {
    const std::string before = "the old bytes, longer than the new ones";
    const std::vector<std::string> pieces = {"new ", "bytes ", "here"};
    for (const FaultCase& c : Faults) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.file("out.bin");
        auto write = [&] {
            std::optional<OutputFile> output = OutputFile::create(target);
            if (!output) return false;
            for (const std::string& piece : pieces) output->write(textBytes(piece));
            return output->commit();
        };
        dir.write("out.bin", before);
        const long steps = stepsOf(write);
        ASSERT_EQ(steps, 5);
        for (long step = 1; step <= steps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            dir.write("out.bin", before);
            fs::remove(dir.file("other.bin"));
            fs::create_hard_link(target, dir.file("other.bin"));
            expectEndedBy(statusOfChild(write, step, c.fault), c.fault);
            EXPECT_EQ(TempDir::read(target), before);
            EXPECT_EQ(TempDir::read(dir.file("other.bin")), before);
            std::vector<std::string> left = namesIn(dir.path());
            std::erase_if(left, [&](const std::string& name) { return c.fault == Fault::Killed && isTemporary(name); });
            EXPECT_EQ(left, (std::vector<std::string>{"other.bin", "out.bin"}));
        }
    }
}

// The same on a real disk that fills up: a tmpfs holding a hard-linked file of
// 100 KiB, replaced by 200 KiB. Written in place, the file once grew past the
// free space and was left a mix of both ("No space left on device"). Needs a
// private mount namespace (root and unshare).
TEST(FileSafety, AHardLinkedOutputOnAFillingDiskIsReplacedWholeOrNotAtAll) {
    const std::string before(100 << 10, 'o');
    const std::string after(200 << 10, 'n');
    const struct {
        const char* size;  // of the tmpfs
        bool fits;         // the new file beside the old one
    } cases[] = {{"320k", true}, {"256k", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        fs::create_directory(dir.path() / "disk");
        const pid_t child = ::fork();
        if (child == 0) {
            // The mount lives and dies with this child's namespace.
            const std::string options = std::string("size=") + c.size;
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", dir.file("disk").c_str(), "tmpfs", 0, options.c_str()) != 0)
                ::_exit(77);
            const std::string target = dir.write("disk/out.bin", before);
            fs::create_hard_link(target, dir.file("disk/other.bin"));
            std::optional<OutputFile> output = OutputFile::create(target);
            if (!output) ::_exit(2);
            output->write(textBytes(after));
            const bool committed = output->commit();
            output.reset();
            const bool asExpected = committed == c.fits && TempDir::read(target) == (c.fits ? after : before) &&
                                    TempDir::read(dir.file("disk/other.bin")) == before &&
                                    namesIn(dir.path() / "disk") == std::vector<std::string>{"other.bin", "out.bin"};
            ::_exit(asExpected ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here (needs root and unshare)";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// The temporary file is owner-only from its creation, so another user cannot
// open a decryption's plaintext while it is written; the final mode comes
// only after the last byte is on the disk.
TEST(FileSafety, AnotherUserCannotOpenTheTemporaryAndTheModeComesLast) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const mode_t oldMask = ::umask(022);
    struct Case {
        const char* name;
        FileAccess access;
        int existingMode;  // -1: no file of that name yet
        mode_t finalMode;
    };
    const Case cases[] = {
        {"new shared file", FileAccess::Shared, -1, 0644},
        {"shared file over a 0664 file", FileAccess::Shared, 0664, 0664},
        {"secret over a 0644 file", FileAccess::OwnerOnly, 0644, 0600},
        {"new secret", FileAccess::OwnerOnly, -1, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0777);
        const std::string target = dir.file("secret.txt");
        if (c.existingMode >= 0) {
            dir.write("secret.txt", "old");
            ::chmod(target.c_str(), static_cast<mode_t>(c.existingMode));
        }
        std::optional<OutputFile> output = OutputFile::create(target, c.access);
        ASSERT_TRUE(output);
        output->write(textBytes(std::string(100000, 's')));
        ASSERT_TRUE(output->flush());
        const std::string temporary = dir.file(output->temporaryLeaf());
        EXPECT_EQ(modeOfFile(temporary), 0600u);
        EXPECT_TRUE(runUnprivileged([&] { return ::open(temporary.c_str(), O_RDONLY) < 0 && errno == EACCES; }));
        ASSERT_TRUE(output->commit());
        EXPECT_EQ(modeOfFile(target), c.finalMode);
    }
    ::umask(oldMask);
}

std::string encryptionKeyFile(const TestKey& key) {
    return keyFileBytes(std::to_string(key.bits), key.publicExp, key.modulus);
}
std::string decryptionKeyFile(const TestKey& key) {
    return keyFileBytes(std::to_string(key.bits), key.privateExp, key.modulus);
}

// Key pairs met by each fault at each step of the save (two writes, two
// flushes, two renames): once the next save has looked at the folder, the two
// files in place are one pair, the old or the new, and no temporary is left.
// An interrupt at a rename waits until both are done.
TEST(FileSafety, NoFaultLeavesASplitKeyPair) {
    const TestKey& oldKey = testKey512();
    const TestKey& newKey = testKey2048();
    for (const FaultCase& c : Faults) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string encryption = dir.file("RSAkeyEC1.bin");
        const std::string decryption = dir.file("RSAkeyDC1.bin");
        auto save = [&] {
            return saveKeyPair({encryption, encryptionKeyFile(newKey), FileAccess::Shared},
                               {decryption, decryptionKeyFile(newKey), FileAccess::OwnerOnly})
                .saved;
        };
        auto putOldPair = [&] {
            dir.write("RSAkeyEC1.bin", encryptionKeyFile(oldKey));
            dir.write("RSAkeyDC1.bin", decryptionKeyFile(oldKey));
        };
        putOldPair();
        const long steps = stepsOf(save);
        ASSERT_EQ(steps, 6);
        for (long step = 1; step <= steps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            putOldPair();
            expectEndedBy(statusOfChild(save, step, c.fault), c.fault);
            resolveLeftoverKeyPair(encryption, decryption);
            // Only the second rename's step, or an interrupt that waits at
            // the first, gets the new pair in place.
            const bool newPair = step == 6 || (step == 5 && c.fault == Fault::Interrupted);
            const TestKey& expected = newPair ? newKey : oldKey;
            EXPECT_EQ(TempDir::read(encryption), encryptionKeyFile(expected));
            EXPECT_EQ(TempDir::read(decryption), decryptionKeyFile(expected));
            EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"RSAkeyDC1.bin", "RSAkeyEC1.bin"}));
        }
    }
}

// The next save itself finishes a pair cut between its renames before it
// writes its own, and a key pair whose two names lead to one file is refused.
TEST(FileSafety, TheNextSaveFindsWhatACutSaveLeft) {
    const TestKey& oldKey = testKey512();
    const TestKey& newKey = testKey2048();
    TempDir dir;
    const std::string encryption = dir.file("RSAkeyEC1.bin");
    const std::string decryption = dir.file("RSAkeyDC1.bin");
    dir.write("RSAkeyEC1.bin", encryptionKeyFile(newKey));
    dir.write("RSAkeyDC1.bin", decryptionKeyFile(oldKey));
    dir.write(keyTemporaryName("RSAkeyDC1.bin"), decryptionKeyFile(newKey));
    const KeyPairSaved saved = saveKeyPair({encryption, encryptionKeyFile(oldKey), FileAccess::Shared},
                                           {decryption, decryptionKeyFile(oldKey), FileAccess::OwnerOnly});
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(saved.leftover, LeftoverPair::Completed);
    EXPECT_EQ(TempDir::read(decryption), decryptionKeyFile(oldKey));

    fs::create_symlink("RSAkeyEC1.bin", dir.file("link.bin"));
    const KeyPairSaved refused = saveKeyPair({encryption, encryptionKeyFile(newKey), FileAccess::Shared},
                                             {dir.file("link.bin"), decryptionKeyFile(newKey), FileAccess::OwnerOnly});
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(refused.failedPath, dir.file("link.bin"));
    EXPECT_EQ(TempDir::read(encryption), encryptionKeyFile(oldKey));
}

// Inputs whose reported size is not their size: character devices without
// end are refused, a file that reports no bytes is read to its end, and one
// with more bytes than any input may have reports one byte past the limit,
// which every caller refuses as too large.
TEST(FileSafety, InputsAreReadToTheirEndOrRefused) {
    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
        SCOPED_TRACE(device);
        EXPECT_FALSE(InputFile::open(device));
    }
    const std::string version = TempDir::read("/proc/version");
    ASSERT_FALSE(version.empty());
    std::optional<InputFile> proc = InputFile::open("/proc/version");
    ASSERT_TRUE(proc);
    ASSERT_EQ(proc->size(), static_cast<std::int64_t>(version.size()));
    std::string read(version.size(), '\0');
    EXPECT_EQ(proc->readFromStart(reinterpret_cast<unsigned char*>(read.data()), read.size()), proc->size());
    EXPECT_EQ(read, version);

    std::optional<InputFile> limited = InputFile::open("/proc/version", 16);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->size(), 17);
}

// A loop device over a 1 MiB file: the device reports no size of its own
// (st_size 0), and is read to its end.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& backing) {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) return;
        const int file = ::open(backing.c_str(), O_RDWR | O_CLOEXEC);
        for (int attempt = 0; attempt < 10 && m_fd < 0 && file >= 0; ++attempt) {
            const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) break;
            m_name = "/dev/loop" + std::to_string(number);
            m_fd = ::open(m_name.c_str(), O_RDWR | O_CLOEXEC);
            if (m_fd >= 0 && ::ioctl(m_fd, LOOP_SET_FD, file) != 0) {
                ::close(m_fd);
                m_fd = -1;  // taken by another process meanwhile: another number
            }
        }
        if (file >= 0) ::close(file);
        ::close(control);
    }
    ~LoopDevice() {
        if (m_fd < 0) return;
        ::ioctl(m_fd, LOOP_CLR_FD, 0);
        ::close(m_fd);
    }
    bool made() const { return m_fd >= 0; }
    const std::string& name() const { return m_name; }

private:
    int m_fd = -1;
    std::string m_name;
};

TEST(FileSafety, ABlockDeviceIsReadToItsEnd) {
    TempDir dir;
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
    const std::string backing = dir.write("disk.img", bytes);
    LoopDevice loop(backing);
    if (!loop.made()) GTEST_SKIP() << "no loop device can be made here";
    struct stat info {};
    ASSERT_EQ(::stat(loop.name().c_str(), &info), 0);
    ASSERT_TRUE(S_ISBLK(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    std::optional<InputFile> device = InputFile::open(loop.name());
    ASSERT_TRUE(device);
    ASSERT_EQ(device->size(), static_cast<std::int64_t>(bytes.size()));
    FileBytes read;
    ASSERT_EQ(readIntoMemory(*device, 0, read), ReadOutcome::Read);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.bytes.get()), read.length), bytes);
}

// The window's quiet handlers over a plain file of two chunks and a half
// (4 MiB each), with the previous ciphertext in place.
class QuietFaults : public FileDialogTest {
protected:
    const TestKey& key = testKey512();
    const std::size_t plainBytes = (std::size_t{10} << 20) + 123;
    QuietFaults() {
        useKey(key);
        writeFile("plane.txt", std::string(plainBytes, 'p'));
        writeFile("encrypt.enc", "previous ciphertext");
    }
    long long mostProgress() const {
        long long most = 0;
        for (const FakeHost::Progress& p : host.progressCalls) most = std::max(most, p.done);
        return most;
    }
};

bool failFirstStep(long step) { return step != 1; }

// The first failed write ends the job: no further chunk is read or
// encrypted, the box names the file, and the log has no closing line.
TEST_F(QuietFaults, AFailedWriteEndsTheJobAndNamesItsFile) {
    setWriteStepHook(failFirstStep);
    dlg.OnEncryptFileQuiet();
    setWriteStepHook(nullptr);
    EXPECT_EQ(host.messages, std::vector<std::string>{"ファイル encrypt.enc は書き込めませんでした。\n"});
    EXPECT_EQ(host.log, encryptionKeyLines(key));
    ASSERT_FALSE(host.progressCalls.empty());
    EXPECT_LE(mostProgress(), static_cast<long long>(StreamChunkBytes));
    EXPECT_EQ(readFile("encrypt.enc"), "previous ciphertext");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"encrypt.enc", "plane.txt"}));
}

// A host that cuts the plain file short at the first progress report, while
// the job is in its first chunk.
class ShrinkingHost : public FakeHost {
public:
    void progress(long long done, long long total, WorkUnit unit) override {
        FakeHost::progress(done, total, unit);
        if (!cut) cut = ::truncate("plane.txt", 10) == 0;
    }
    bool cut = false;
};

// An input that opened but then could not be read to its end is told apart
// from one that could not be opened.
TEST_F(QuietFaults, AnInputThatShrinksWhileReadIsReportedAsNotRead) {
    ShrinkingHost shrinking;
    CTessarinDlg dialog(shrinking);
    dialog.OnInitDialog();
    useKeyPair(shrinking, dialog, key);
    dialog.OnEncryptFileQuiet();
    ASSERT_TRUE(shrinking.cut);
    EXPECT_EQ(shrinking.log, encryptionKeyLines(key) + "ファイル plane.txt は読み込めませんでした。\r\n");
    EXPECT_EQ(readFile("encrypt.enc"), "previous ciphertext");
}

// Inputs that report no size are read whole (a /proc file once gave an empty
// ciphertext and "暗号化終了。"); devices without end are refused.
TEST_F(QuietFaults, AProcFileIsEncryptedWholeAndADeviceWithoutEndIsRefused) {
    host.texts[IdPlainFile] = "/proc/version";
    dlg.OnEncryptFileQuiet();
    EXPECT_EQ(readFile("encrypt.enc"), expectedCiphertext(TempDir::read("/proc/version"), key));
    EXPECT_EQ(host.log, encryptionKeyLines(key) + EncryptionDone);

    host.log.clear();
    host.texts[IdPlainFile] = "/dev/zero";
    dlg.OnEncryptFileQuiet();
    EXPECT_EQ(host.log, encryptionKeyLines(key) + "ファイル /dev/zero は開けませんでした。\r\n");
}

// SIGINT, SIGTERM and SIGHUP at each step of the quiet job's output (three
// writes, the flush, the rename): the process ends with that signal, its
// temporary file is gone and the previous ciphertext stays.
TEST_F(QuietFaults, AnInterruptAtAnyStepRemovesTheTemporary) {
    struct Case {
        int signal;
        long step;
    };
    const Case cases[] = {{SIGINT, 1}, {SIGTERM, 2}, {SIGHUP, 3}, {SIGINT, 4}, {SIGTERM, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " at step " + std::to_string(c.step));
        const pid_t child = ::fork();
        if (child == 0) {
            removeTemporariesOnInterrupt();
            faultStep = c.step;
            static int signal;
            signal = c.signal;
            setWriteStepHook([](long step) {
                if (step == faultStep) ::raise(signal);
                return true;
            });
            dlg.OnEncryptFileQuiet();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(readFile("encrypt.enc"), "previous ciphertext");
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"encrypt.enc", "plane.txt"}));
    }
}

}  // namespace
