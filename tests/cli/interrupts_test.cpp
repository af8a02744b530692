// SIGINT, SIGTERM and SIGHUP sent to tessarin-cli at several moments of an
// encryption: the program ends with that signal, leaves no temporary file and
// the previous output stays. And a key pair cut between its two renames is
// made whole by the next keygen before anything else.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/files/key_pair_save.h"
#include "tests/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;

class CliInterrupts : public CliTest {
protected:
    // Starts the program with its streams on /dev/null; the caller waits.
    pid_t start(std::vector<std::string> args) {
        args.insert(args.begin(), TESSARIN_CLI);
        std::vector<char*> pointers;
        for (std::string& arg : args) pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, stream);
            ::execv(pointers[0], pointers.data());
            ::_exit(127);
        }
        return child;
    }

    bool temporaryExists() const {
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().rfind(".ts", 0) == 0) return true;
        return false;
    }

    // Waits until the program's temporary output exists and stops the program
    // there; false when it ended first.
    bool stopWithTemporary(pid_t child) {
        for (;;) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) return false;
            if (temporaryExists()) {
                ::kill(child, SIGSTOP);
                ::waitpid(child, &status, WUNTRACED);
                if (temporaryExists()) return true;
                ::kill(child, SIGCONT);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
};

TEST_F(CliInterrupts, ASignalAtAnyMomentLeavesNoTemporaryAndTheProgramEndsWithIt) {
    writeKeyFiles(testKey512());
    writeFile("big.bin", sampleBytes(std::size_t{24} << 20));
    enum class Moment { WhileEncrypting, WhileWriting };
    const struct {
        int signal;
        Moment moment;
    } cases[] = {
        {SIGINT, Moment::WhileEncrypting}, {SIGTERM, Moment::WhileEncrypting}, {SIGHUP, Moment::WhileEncrypting},
        {SIGINT, Moment::WhileWriting},    {SIGTERM, Moment::WhileWriting},    {SIGHUP, Moment::WhileWriting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) +
                     (c.moment == Moment::WhileWriting ? " while writing" : " while encrypting"));
        writeFile("out.enc", "previous");
        const pid_t child = start({"encrypt", "--quiet", "-k", "RSAkeyEC1.bin", "-o", "out.enc", "big.bin"});
        if (c.moment == Moment::WhileWriting) {
            ASSERT_TRUE(stopWithTemporary(child)) << "the program ended before its output was written";
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(child, c.signal);
        ::kill(child, SIGCONT);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_FALSE(temporaryExists());
        EXPECT_EQ(readFile("out.enc"), "previous");
    }
}

// What `kill -9` between the renames of `keygen --force` leaves: the new
// encryption key beside the old decryption key, the new decryption key in
// its temporary file. The next keygen puts it in place and says so, even
// when it then refuses to replace the files.
TEST_F(CliInterrupts, TheNextKeygenCompletesAPairCutBetweenItsRenames) {
    const TestKey& oldKey = testKey512();
    const TestKey& newKey = testKey2048();
    writeKeyFiles(oldKey);
    writeFile("RSAkeyEC1.bin", keyFileBytes("2048", newKey.publicExp, newKey.modulus));
    writeFile(keyTemporaryName("RSAkeyDC1.bin"), keyFileBytes("2048", newKey.privateExp, newKey.modulus));
    const CliResult result = runCli({"keygen", "--bits", "512"});
    EXPECT_EQ(result.status, 1);  // the key files exist and --force is not given
    EXPECT_NE(result.err.find("RSAkeyDC1.bin: put in place from a save that was cut between its two files"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(readFile("RSAkeyDC1.bin"), keyFileBytes("2048", newKey.privateExp, newKey.modulus));
    EXPECT_FALSE(fileExists(keyTemporaryName("RSAkeyDC1.bin")));
}

}  // namespace
