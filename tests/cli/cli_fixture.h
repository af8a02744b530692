#pragma once
// Runs the built tessarin-cli as a child process in the test's temporary
// folder, with given standard input, and collects its exit status, standard
// output and standard error. Tests start from the dialog fixture, so that the
// same folder can be worked on by the dialog logic too.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/files/key_file.h"
#include "tests/support/file_dialog_fixture.h"

struct CliResult {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

class CliTest : public FileDialogTest {
protected:
    TempDir streams;  // standard input, output and error of the child

    CliResult runCli(std::initializer_list<std::string> args, const std::string& input = "") {
        return runCliWith(std::vector<std::string>(args), input);
    }

    // stdoutPath: where standard output goes instead of a file of the fixture
    // (/dev/full to make every write fail); stdinPath: where standard input
    // comes from instead of a file holding `input`.
    CliResult runCliWith(const std::vector<std::string>& args, const std::string& input,
                         const std::string& stdoutPath = "", const std::string& stdinPath = "") {
        const std::string in = stdinPath.empty() ? streams.write("stdin", input) : stdinPath;
        const std::string out = stdoutPath.empty() ? streams.file("stdout") : stdoutPath;
        const std::string err = streams.file("stderr");
        std::vector<std::string> argv{TESSARIN_CLI};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv) pointers.push_back(arg.data());
        pointers.push_back(nullptr);

        const pid_t child = fork();
        if (child == 0) {
            redirect(in, STDIN_FILENO, O_RDONLY);
            redirect(out, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
            redirect(err, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
            execv(pointers[0], pointers.data());
            _exit(127);
        }
        int wait = 0;
        waitpid(child, &wait, 0);
        return {WIFEXITED(wait) ? WEXITSTATUS(wait) : -1, stdoutPath.empty() ? TempDir::read(out) : "",
                TempDir::read(err)};
    }

    // Both key files of a test key, as the dialog saves them.
    void writeKeyFiles(const TestKey& key, const std::string& encryptionFile = "RSAkeyEC1.bin",
                       const std::string& decryptionFile = "RSAkeyDC1.bin") {
        const std::string size = std::to_string(key.bits);
        writeFile(encryptionFile, keyFileBytes(size, key.publicExp, key.modulus));
        writeFile(decryptionFile, keyFileBytes(size, key.privateExp, key.modulus));
    }

private:
    static void redirect(const std::string& path, int target, int flags) {
        const int fd = open(path.c_str(), flags, 0600);
        if (fd < 0 || dup2(fd, target) < 0) _exit(126);
        close(fd);
    }
};

// `size` bytes running through every byte value in a repeating pattern.
inline std::string sampleBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 256);
    return bytes;
}
