// tessarin-cli encrypt and decrypt: files through the engine with a key file,
// in the dialog's ciphertext form.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>

#include "app/files/block_stream.h"
#include "app/files/ciphertext_check.h"
#include "app/files/size_limits.h"
#include "app/files/spool_file.h"
#include "cli/block_run.h"
#include "cli/commands.h"
#include "cli/file_io.h"
#include "cli/file_jobs.h"
#include "cli/key_load.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "rsa/block_layout.h"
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
    "FILE reads standard input; a FILE may also be a pipe or FIFO, such as\n"
    "<(command), which is held in a private temporary file until it ends (its\n"
    "size comes first in the ciphertext). Outputs are written to a temporary\n"
    "file and moved into place; an output that is also an input is refused.\n"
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
    "size field or padding that does not match) is refused. The output is written\n"
    "as the ciphertext is read: a refused file leaves no output file, but standard\n"
    "output has then received the bytes released before the fault showed.\n"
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

// Why a checked ciphertext was refused, in words.
std::string faultText(const LoadedKey& key, const StreamOutcome& outcome) {
    const std::string wrongKey = "wrong key or not a ciphertext: ";
    switch (outcome.fault) {
        case CiphertextFault::None: break;
        case CiphertextFault::Empty: return "empty, not a ciphertext";
        case CiphertextFault::PartialBlock:
            return "not a ciphertext of a " + std::to_string(key.bits) + "-bit key: " +
                   std::to_string(outcome.inputRead) + " bytes are not whole " +
                   std::to_string(cipherBlockBytes(key.bits)) + "-byte blocks";
        case CiphertextFault::BlockNotBelowModulus:
            return wrongKey + "block " + std::to_string(outcome.faultBlock) + " is not below the modulus";
        case CiphertextFault::SizeMismatch: return wrongKey + "the size it announces does not match its blocks";
        case CiphertextFault::NonZeroPadding: return wrongKey + "the padding after the file's bytes is not zero";
    }
    return std::string();
}

using StreamOperation = StreamOutcome (*)(const StreamJob&);

// Runs the streamed job into the output with a progress line, which is wiped
// when this returns, before anything is reported.
StreamOutcome runStream(StreamOperation operation, StreamJob& job, OutputStream& output, bool quiet,
                        const std::string& label) {
    ProgressLine progress(ProgressLine::wanted(quiet, output.toStandardOutput()), label);
    job.write = [&output](std::span<const unsigned char> bytes) { return output.write(bytes); };
    job.options.progress = [&progress](long long done, long long total) { progress.update(done, total); };
    return operation(job);
}

// Reports how the job ended and completes the output: true when it succeeded
// and every byte is in place.
bool finishJob(const LoadedKey& key, const FileJob& job, const StreamOutcome& outcome, OutputStream& output) {
    if (outcome.read != ReadOutcome::Read) {
        reportFailure(inputName(job.input),
                      outcome.read == ReadOutcome::NoMemory ? systemReason(ENOMEM) : failureReason("cannot be read"));
        return false;
    }
    if (outcome.fault != CiphertextFault::None) {
        reportFailure(inputName(job.input), faultText(key, outcome));
        return false;
    }
    if (outcome.result != ResultOk) {
        reportFailure(inputName(job.input), engineFailure(outcome.result));
        return false;
    }
    if (auto failure = output.finish()) {
        reportFailure(outputName(job.output), *failure);
        return false;
    }
    return true;
}

std::optional<OutputStream> openOutput(const FileJob& job) {
    std::string reason;
    std::optional<OutputStream> output = OutputStream::open(job.output, FileAccess::Shared, reason);
    if (!output) reportFailure(outputName(job.output), reason);
    return output;
}

// An input whose size is known only at its end goes to a private temporary
// file first: the record's size field comes before its bytes. The size limit
// is met as soon as it is passed. Nothing after reporting a failure.
std::optional<SpoolFile> spoolWhenUnsized(StreamInput& input, const FileJob& job, std::int64_t largest) {
    errno = 0;
    std::optional<SpoolFile> spool = SpoolFile::create();
    if (!spool) {
        reportFailure(inputName(job.input), "no temporary file to hold it: " + failureReason("cannot be made"));
        return std::nullopt;
    }
    const SpoolOutcome outcome = spoolInput(readerOf(input), largest, *spool);
    errno = outcome.error;
    switch (outcome.kind) {
        case SpoolOutcome::Spooled: return spool;
        case SpoolOutcome::TooLarge: reportFailure(inputName(job.input), tooLarge(largest)); break;
        case SpoolOutcome::ReadFailed: reportFailure(inputName(job.input), failureReason("cannot be read")); break;
        case SpoolOutcome::WriteFailed:
            reportFailure(inputName(job.input), "temporary file: " + failureReason("cannot be written"));
            break;
        case SpoolOutcome::NoMemory: reportFailure(inputName(job.input), systemReason(ENOMEM)); break;
    }
    return std::nullopt;
}

// Encrypts one input into its output, writing as it reads; false after
// reporting the failure.
bool encryptOne(const LoadedKey& key, const FileJob& job, bool quiet) {
    OpenedInput opened = openInput(job.input);
    if (!opened.input) {
        reportFailure(inputName(job.input), opened.reason);
        return false;
    }
    const std::int64_t largest = largestPlainFile(key.bits);
    if (opened.input->size() > largest) {
        reportFailure(inputName(job.input), tooLarge(largest));
        return false;
    }
    StreamJob stream;
    stream.keyBits = key.bits;
    stream.key = textsOf(key);
    stream.inputBytes = opened.input->size();
    stream.read = readerOf(*opened.input);
    std::optional<SpoolFile> spool;
    if (stream.inputBytes < 0) {
        spool = spoolWhenUnsized(*opened.input, job, largest);
        if (!spool) return false;
        stream.inputBytes = spool->size();
        stream.read = spool->reader();
    }
    std::optional<OutputStream> output = openOutput(job);
    if (!output) return false;
    const StreamOutcome outcome = runStream(encryptStreamed, stream, *output, quiet, "encrypting " + inputName(job.input));
    return finishJob(key, job, outcome, *output);
}

// Decrypts one input into its output as it reads: the plaintext moves on
// before the ciphertext ends (to standard output as well, where a ciphertext
// refused later leaves what was released). False after reporting the failure.
bool decryptOne(const LoadedKey& key, const FileJob& job, bool quiet) {
    OpenedInput opened = openInput(job.input);
    if (!opened.input) {
        reportFailure(inputName(job.input), opened.reason);
        return false;
    }
    const CiphertextCheck check(key.bits, key.modulus);
    StreamJob stream;
    stream.keyBits = key.bits;
    stream.key = textsOf(key);
    stream.inputBytes = opened.input->size();
    stream.read = readerOf(*opened.input);
    stream.check = &check;
    std::optional<OutputStream> output = openOutput(job);
    if (!output) return false;
    const StreamOutcome outcome = runStream(decryptStreamed, stream, *output, quiet, "decrypting " + inputName(job.input));
    return finishJob(key, job, outcome, *output);
}

using FileOperation = bool (*)(const LoadedKey&, const FileJob&, bool);

// Every job is tried; the status is a failure when any of them failed.
int runCrypt(const CryptOptions& options, FileOperation operation, KeyUse use, bool binaryOutput) {
    const FilePlan plan = planFileJobs(options.inputs, options.output);
    if (binaryOutput && plan.jobs.size() == 1 && plan.jobs.front().output == "-" && ::isatty(STDOUT_FILENO) == 1)
        throw UsageError("ciphertext is not written to a terminal; use -o FILE or a pipe");
    const KeyLoad load = loadKeyFileFor(options.keyFile, use);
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
    return options ? runCrypt(*options, encryptOne, KeyUse::Encryption, true) : ExitOk;
}

// Any key may try to decrypt: a wrong key's output is refused by the
// ciphertext checks.
int runDecrypt(std::vector<char*> args) {
    const auto options = parseCryptOptions("decrypt", DecryptHelp, std::move(args));
    return options ? runCrypt(*options, decryptOne, KeyUse::Any, false) : ExitOk;
}
