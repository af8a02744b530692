// tessarin-cli encrypt and decrypt: files through the engine with a key file,
// in the dialog's ciphertext form.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>

#include "app/files/age/age_file.h"
#include "app/files/block_stream.h"
#include "app/files/ciphertext_check.h"
#include "app/files/key_file.h"
#include "app/files/look_ahead.h"
#include "app/files/size_limits.h"
#include "app/files/spool_file.h"
#include "cli/block_run.h"
#include "cli/commands.h"
#include "cli/file_io.h"
#include "cli/file_jobs.h"
#include "cli/key_load.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/private_key_load.h"
#include "cli/report.h"
#include "cli/sealed_commands.h"
#include "rsa/block_layout.h"
#include "rsa/engine.h"
#include "rsa/prepared_key.h"

namespace {

constexpr char EncryptHelp[] =
    "Usage: tessarin-cli encrypt -k KEYFILE [-o OUT] [--quiet] [FILE...]\n"
    "       tessarin-cli encrypt --age [-k KEYFILE] [-r LINE]... [-R FILE]... [-a] [-o OUT] [FILE...]\n"
    "\n"
    "Encrypts each FILE with the encryption key file KEYFILE into the same\n"
    "ciphertext form the Tessarin window writes. The key size comes from the key\n"
    "file. With --age the file is sealed instead, in the age format: readable by\n"
    "`age -d -i KEY` and by tessarin-cli decrypt, secret and tamper-evident, for\n"
    "the key file's key and every recipient given with -r and -R (RSA keys of 2048\n"
    "bits or more). One FILE goes to OUT (standard output when OUT is - or not\n"
    "given; into OUT under its own name when OUT is a folder); several go into the\n"
    "folder -o DIR under their own names, and DIR is created if missing. FILE - or\n"
    "no FILE reads standard input; a FILE may also be a pipe or FIFO, such as\n"
    "<(command), which is held in a private temporary file until it ends (its size\n"
    "comes first in the ciphertext; a sealed file is written as it is read).\n"
    "Outputs are written to a temporary file and moved into place; an output that\n"
    "is also an input is refused.\n"
    "\n"
    "  -k, --key KEYFILE          encryption key file (as saved by keygen or the window)\n"
    "      --age                  seal in the age format\n"
    "  -r, --recipient LINE       also seal to this OpenSSH key \"ssh-rsa AAAA...\" (implies --age)\n"
    "  -R, --recipients-file FILE also seal to each ssh-rsa line of FILE; empty lines and\n"
    "                             lines starting with # are skipped (implies --age)\n"
    "  -a, --armor                write the sealed file as ASCII armor (implies --age)\n"
    "  -o, --output OUT           output file, folder, or - for standard output\n"
    "  -q, --quiet                no progress line on standard error\n"
    "  -h, --help                 show this help\n";

constexpr char DecryptHelp[] =
    "Usage: tessarin-cli decrypt -k KEYFILE [-o OUT] [--quiet] [FILE...]\n"
    "\n"
    "Decrypts each ciphertext FILE with KEYFILE and writes the file's own bytes.\n"
    "KEYFILE is a decryption key file, a PEM private key (PKCS#1 or PKCS#8) or an\n"
    "unencrypted OpenSSH private key. The format comes from the file's first bytes:\n"
    "a sealed (age) file, binary or armored, or the window's blocks. Outputs and\n"
    "inputs as for encrypt. A block file that is not a ciphertext of this key (not\n"
    "whole blocks, a block not below the modulus, a size field or padding that\n"
    "does not match) is refused. A block file is decrypted as it is read: a\n"
    "refused one leaves no output file, but standard output has then received the\n"
    "bytes released before the fault showed. A sealed file is checked\n"
    "chunk by chunk: an output file is put in place only once the last chunk\n"
    "authenticated; standard output receives each 64 KiB chunk once it\n"
    "authenticated, so a file damaged further on leaves the chunks before the\n"
    "damage there.\n"
    "\n"
    "  -k, --key KEYFILE   decryption key file, PEM or OpenSSH private key\n"
    "  -o, --output OUT    output file, folder, or - for standard output\n"
    "  -q, --quiet         no progress line on standard error\n"
    "  -h, --help          show this help\n";

struct CryptOptions {
    std::string keyFile;
    std::optional<std::string> output;
    bool quiet = false;
    SealedOptions sealed;
    std::vector<std::string> inputs;
};

// The code of --age, which has no short form.
constexpr int AgeOption = 256;

// Parses the options shared by both commands; nothing when --help was shown.
std::optional<CryptOptions> parseCryptOptions(const char* command, const char* help, std::vector<char*> args) {
    CryptOptions options;
    bool helpWanted = false;
    options.inputs = parseOptions(command, std::move(args),
                                  {{"key", true, 'k'},
                                   {"output", true, 'o'},
                                   {"quiet", false, 'q'},
                                   {"age", false, AgeOption},
                                   {"recipient", true, 'r'},
                                   {"recipients-file", true, 'R'},
                                   {"armor", false, 'a'},
                                   {"help", false, 'h'}},
                                  [&](int code, const char* argument) {
                                      if (code == 'k') options.keyFile = argument;
                                      if (code == 'o') options.output = argument;
                                      if (code == 'q') options.quiet = true;
                                      if (code == AgeOption) options.sealed.age = true;
                                      if (code == 'r') options.sealed.recipientLines.push_back(argument);
                                      if (code == 'R') options.sealed.recipientFiles.push_back(argument);
                                      if (code == 'a') options.sealed.armor = true;
                                      if (code == 'h') helpWanted = true;
                                  });
    if (helpWanted) {
        printHelp(help);
        return std::nullopt;
    }
    if (options.keyFile.empty() && !options.sealed.wanted()) throw UsageError("a key file is required: -k KEYFILE");
    return options;
}

// Why a checked ciphertext was refused, in words.
std::string faultText(const LoadedKey& key, const StreamOutcome& outcome) {
    const std::string wrongKey = "wrong key or not a ciphertext: ";
    switch (outcome.fault) {
        case CiphertextFault::None: break;
        case CiphertextFault::Empty: return "empty, not a ciphertext";
        case CiphertextFault::PartialBlock:
            return "not a ciphertext of a " + std::to_string(key.bits()) + "-bit key: " +
                   std::to_string(outcome.inputRead) + " bytes are not whole " +
                   std::to_string(cipherBlockBytes(key.bits())) + "-byte blocks";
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
    const std::int64_t largest = largestPlainFile(key.bits());
    if (opened.input->size() > largest) {
        reportFailure(inputName(job.input), tooLarge(largest));
        return false;
    }
    StreamJob stream;
    stream.key = &key.parsed->prepared();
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
// refused later leaves what was released). The input is read through `read`
// from its first byte and holds inputBytes (-1 when unknown). False after
// reporting the failure.
bool decryptOne(const LoadedKey& key, const FileJob& job, std::int64_t inputBytes, const ReadNext& read, bool quiet) {
    const CiphertextCheck check(key.bits(), key.modulus());
    StreamJob stream;
    stream.key = &key.parsed->prepared();
    stream.inputBytes = inputBytes;
    stream.read = read;
    stream.check = &check;
    std::optional<OutputStream> output = openOutput(job);
    if (!output) return false;
    const StreamOutcome outcome = runStream(decryptStreamed, stream, *output, quiet, "decrypting " + inputName(job.input));
    return finishJob(key, job, outcome, *output);
}

// The key of decrypt -k for block files: a key file, or the private key of a
// PEM or OpenSSH file, prepared as a private key (from the one reading of the
// file, which may be a FIFO). Nothing after reporting why.
std::optional<LoadedKey> loadBlockDecryptionKey(const std::string& path) {
    const PrivateKeyLoad privateKey = loadPrivateKey(path);
    KeyLoad load;
    if (!privateKey.key) {
        load.reason = privateKey.reason;
    } else if (const ImportedKey& key = *privateKey.key; !keySizeOfBits(key.bits)) {
        load.reason = "a " + std::to_string(key.bits) + "-bit key; block files have " + keySizeWords() + " bits";
    } else {
        const ParsedKey::Parse parse =
            ParsedKey::parse(key.bits, KeyRole::Private, key.privateExp, key.modulus, key.publicExp);
        if (parse.key) load.key = LoadedKey{path, parse.key};
        else load.reason = keyFaultReason(parse.fault, key.bits, key.privateExp, key.modulus);
    }
    if (!load.key) reportFailure(path, load.reason);
    return load.key;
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
    if (options && options->sealed.wanted())
        return runSealedEncrypt(options->keyFile, options->sealed, planFileJobs(options->inputs, options->output),
                                options->quiet);
    return options ? runCrypt(*options, encryptOne, KeyRole::Public, true) : ExitOk;
}

// Decrypts every job in the format its input begins with, loading the key for
// each format once, when the first file of it comes. The key's exponent is
// used as the private one; a wrong key's output is refused by the ciphertext
// checks or finds no stanza.
int runDecrypt(std::vector<char*> args) {
    const auto options = parseCryptOptions("decrypt", DecryptHelp, std::move(args));
    if (!options) return ExitOk;
    if (options->sealed.wanted())
        throw UsageError("--age, -r, -R and -a are options of encrypt; decrypt tells the format from each file");
    const FilePlan plan = planFileJobs(options->inputs, options->output);
    if (!makeOutputFolder(plan)) return ExitFailed;
    std::optional<LoadedKey> blockKey;
    std::optional<age::SshRsaIdentity> identity;
    int status = ExitOk;
    for (const FileJob& job : plan.jobs) {
        if (auto problem = outputOverInput(job.output, {job.input, options->keyFile})) {
            reportFailure(job.output, *problem);
            status = ExitFailed;
            continue;
        }
        OpenedInput opened = openInput(job.input);
        if (!opened.input) {
            reportFailure(inputName(job.input), opened.reason);
            status = ExitFailed;
            continue;
        }
        // The first bytes tell the format; they are read once, and handed on.
        LookAhead ahead(readerOf(*opened.input));
        errno = 0;
        if (!ahead.readWhile(age::mayBecomeAgeFile, age::FormatProbeBytes)) {
            reportFailure(inputName(job.input), failureReason("cannot be read"));
            status = ExitFailed;
            continue;
        }
        const std::int64_t size = opened.input->size();
        bool done;
        if (age::startsLikeAgeFile(ahead.bytes())) {
            if (!identity) identity = loadIdentity(options->keyFile);
            done = identity && openSealedJob(*identity, job, size, ahead.reader(), options->quiet);
        } else {
            if (!blockKey) blockKey = loadBlockDecryptionKey(options->keyFile);
            done = blockKey && decryptOne(*blockKey, job, size, ahead.reader(), options->quiet);
        }
        if (!done) status = ExitFailed;
        if (!identity && !blockKey) break;  // the key itself failed: every job would
    }
    return status;
}
