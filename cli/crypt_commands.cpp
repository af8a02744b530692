// tessarin-cli encrypt and decrypt: files through the engine with a key file,
// in the dialog's ciphertext form.

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <span>

#include "app/files/file_record.h"
#include "app/files/size_limits.h"
#include "cli/block_run.h"
#include "cli/ciphertext_checks.h"
#include "cli/commands.h"
#include "cli/file_io.h"
#include "cli/file_jobs.h"
#include "cli/key_load.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "rsa/engine.h"

namespace {

constexpr char EncryptHelp[] =
    "Usage: tessarin-cli encrypt -k KEYFILE [-o OUT] [--quiet] [FILE...]\n"
    "\n"
    "Encrypts each FILE with the encryption key file KEYFILE into the same\n"
    "ciphertext form the Tessarin window writes. The key size comes from the key\n"
    "file. One FILE goes to OUT (standard output when OUT is - or not given; into\n"
    "OUT under its own name when OUT is a folder); several go into the folder\n"
    "-o DIR under their own names, and DIR is created if missing. FILE - or no\n"
    "FILE reads standard input. Outputs are written to a temporary file and moved\n"
    "into place; an output that is also an input is refused.\n"
    "\n"
    "  -k, --key KEYFILE   encryption key file (as saved by keygen or the window)\n"
    "  -o, --output OUT    output file, folder, or - for standard output\n"
    "  -q, --quiet         no progress line on standard error\n"
    "  -h, --help          show this help\n";

constexpr char DecryptHelp[] =
    "Usage: tessarin-cli decrypt -k KEYFILE [-o OUT] [--quiet] [FILE...]\n"
    "\n"
    "Decrypts each ciphertext FILE with the decryption key file KEYFILE and writes\n"
    "the file's own bytes. Outputs and inputs as for encrypt. A file that is not a\n"
    "ciphertext of this key (not whole blocks, a block not below the modulus, a\n"
    "size field or padding that does not match) is refused and nothing is written.\n"
    "\n"
    "  -k, --key KEYFILE   decryption key file (as saved by keygen or the window)\n"
    "  -o, --output OUT    output file, folder, or - for standard output\n"
    "  -q, --quiet         no progress line on standard error\n"
    "  -h, --help          show this help\n";

struct CryptOptions {
    std::string keyFile;
    std::optional<std::string> output;
    bool quiet = false;
    std::vector<std::string> inputs;
};

// Parses the options shared by both commands; nothing when --help was shown.
std::optional<CryptOptions> parseCryptOptions(const char* command, const char* help, std::vector<char*> args) {
    CryptOptions options;
    bool helpWanted = false;
    options.inputs = parseOptions(command, std::move(args),
                                  {{"key", true, 'k'}, {"output", true, 'o'}, {"quiet", false, 'q'}, {"help", false, 'h'}},
                                  [&](int code, const char* argument) {
                                      if (code == 'k') options.keyFile = argument;
                                      if (code == 'o') options.output = argument;
                                      if (code == 'q') options.quiet = true;
                                      if (code == 'h') helpWanted = true;
                                  });
    if (helpWanted) {
        printHelp(help);
        return std::nullopt;
    }
    if (options.keyFile.empty()) throw UsageError("a key file is required: -k KEYFILE");
    return options;
}

std::span<const unsigned char> bytesOf(const BlockOutput& run) {
    return {run.bytes.get(), static_cast<std::size_t>(run.length)};
}

// Encrypts one input into its output; false after reporting the failure.
bool encryptOne(const LoadedKey& key, const FileJob& job, bool quiet) {
    FileBytes record;
    if (auto failure = readInput(job.input, RecordSizeField, largestPlainFile(key.bits()), record)) {
        reportFailure(inputName(job.input), *failure);
        return false;
    }
    putRecordSize(static_cast<std::uint32_t>(record.length - RecordSizeField), record.bytes.get());

    ProgressLine progress(ProgressLine::wanted(quiet), "encrypting " + inputName(job.input));
    const BlockOutput run = encryptWithProgress(key, record.bytes.get(), static_cast<int>(record.length), progress);
    if (run.result != ResultOk) {
        reportFailure(inputName(job.input), engineFailure(run.result));
        return false;
    }
    if (auto failure = writeOutput(job.output, bytesOf(run), FileAccess::Shared)) {
        reportFailure(outputName(job.output), *failure);
        return false;
    }
    return true;
}

// Decrypts one input into its output; false after reporting the failure.
bool decryptOne(const LoadedKey& key, const FileJob& job, bool quiet) {
    FileBytes ciphertext;
    if (auto failure = readInput(job.input, 0, largestCiphertext(key.bits()), ciphertext)) {
        reportFailure(inputName(job.input), *failure);
        return false;
    }
    if (auto problem = ciphertextProblem(key, ciphertext.bytes.get(), ciphertext.length)) {
        reportFailure(inputName(job.input), *problem);
        return false;
    }
    ProgressLine progress(ProgressLine::wanted(quiet), "decrypting " + inputName(job.input));
    const BlockOutput run = decryptWithProgress(key, ciphertext.bytes.get(), static_cast<int>(ciphertext.length), progress);
    if (run.result != ResultOk) {
        reportFailure(inputName(job.input), engineFailure(run.result));
        return false;
    }
    if (auto problem = decryptedRecordProblem(key, run.bytes.get(), static_cast<std::size_t>(run.length))) {
        reportFailure(inputName(job.input), *problem);
        return false;
    }
    if (auto failure = writeOutput(job.output, recordPayload(run.bytes.get(), run.length), FileAccess::Shared)) {
        reportFailure(outputName(job.output), *failure);
        return false;
    }
    return true;
}

using FileOperation = bool (*)(const LoadedKey&, const FileJob&, bool);

// Every job is tried; the status is a failure when any of them failed.
int runCrypt(const CryptOptions& options, FileOperation operation, KeyRole role, bool binaryOutput) {
    const FilePlan plan = planFileJobs(options.inputs, options.output);
    if (binaryOutput && plan.jobs.size() == 1 && plan.jobs.front().output == "-" && ::isatty(STDOUT_FILENO) == 1)
        throw UsageError("ciphertext is not written to a terminal; use -o FILE or a pipe");
    const KeyLoad load = loadKeyFile(options.keyFile, role);
    if (!load.key) {
        reportFailure(options.keyFile, load.reason);
        return ExitFailed;
    }
    if (!makeOutputFolder(plan)) return ExitFailed;
    int status = ExitOk;
    for (const FileJob& job : plan.jobs) {
        if (auto problem = outputOverInput(job.output, {job.input, options.keyFile})) {
            reportFailure(job.output, *problem);
            status = ExitFailed;
            continue;
        }
        if (!operation(*load.key, job, options.quiet)) status = ExitFailed;
    }
    return status;
}

}  // namespace

int runEncrypt(std::vector<char*> args) {
    const auto options = parseCryptOptions("encrypt", EncryptHelp, std::move(args));
    return options ? runCrypt(*options, encryptOne, KeyRole::Public, true) : ExitOk;
}

// The key file's exponent is used as the private one. A wrong key's output is
// refused by the ciphertext checks.
int runDecrypt(std::vector<char*> args) {
    const auto options = parseCryptOptions("decrypt", DecryptHelp, std::move(args));
    return options ? runCrypt(*options, decryptOne, KeyRole::Private, false) : ExitOk;
}
