// tessarin-cli: the command line over the same engine and key and ciphertext
// files as the Tessarin window.

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "app/files/interrupt_cleanup.h"
#include "app/files/output_file.h"
#include "cli/commands.h"
#include "cli/file_io.h"
#include "cli/report.h"

#ifndef TESSARIN_VERSION
#define TESSARIN_VERSION "unknown"
#endif

namespace {

struct Command {
    const char* name;
    int (*run)(std::vector<char*> args);
};

constexpr Command Commands[] = {
    {"keygen", runKeygen}, {"encrypt", runEncrypt}, {"decrypt", runDecrypt},
    {"check", runCheck},   {"export", runExport},   {"import", runImport},
};

constexpr char Help[] =
    "Usage: tessarin-cli COMMAND [options] [FILE...]\n"
    "\n"
    "Encrypts files with textbook RSA, in the key and ciphertext files of the\n"
    "Tessarin window.\n"
    "\n"
    "Commands:\n"
    "  keygen    make a key pair and save its two key files\n"
    "  encrypt   encrypt files with an encryption key file\n"
    "  decrypt   decrypt files with a decryption key file\n"
    "  check     describe key files and check that two belong together\n"
    "  export    write a key as PEM for OpenSSL\n"
    "  import    make the key files from an OpenSSL RSA private key\n"
    "\n"
    "  -h, --help      show this help; COMMAND --help shows a command's\n"
    "  -V, --version   show the version\n";

int usageError(const std::string& command, const std::string& message) {
    const std::string who = command.empty() ? std::string(ProgramName) : std::string(ProgramName) + " " + command;
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", who.c_str(), message.c_str(), who.c_str());
    return ExitUsage;
}

// What a command printed on standard output must reach it: a write that
// fails (a full disk, a closed pipe) fails the command, even when stdio held
// the bytes until now.
int withStandardOutputWritten(int status) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    reportFailure("standard output", failureReason("cannot be written"));
    return status == ExitOk ? ExitFailed : status;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that went away is a failed write, reported like any other.
    ignoreBrokenPipeSignal();
    // An interrupt removes the temporary files of the outputs in flight.
    removeTemporariesOnInterrupt();
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help") return withStandardOutputWritten(printHelp(Help));
    if (first == "-V" || first == "--version") {
        std::printf("%s %s\n", ProgramName, TESSARIN_VERSION);
        return withStandardOutputWritten(ExitOk);
    }
    if (first.empty()) return usageError("", "no command given");
    for (const Command& command : Commands) {
        if (first != command.name) continue;
        try {
            return withStandardOutputWritten(command.run(std::vector<char*>(argv + 1, argv + argc)));
        } catch (const UsageError& error) {
            return usageError(command.name, error.what());
        }
    }
    return usageError("", "unknown command " + first);
}
