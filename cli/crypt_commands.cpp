// tessarin-cli encrypt and decrypt: files through the engine with a key file,
// in the dialog's ciphertext form.

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <span>

#include "app/files/file_record.h"
#include "app/files/key_file.h"
#include "app/files/size_limits.h"
#include "cli/block_run.h"
#include "cli/ciphertext_checks.h"
#include "cli/commands.h"
#include "cli/file_io.h"
#include "cli/file_jobs.h"
#include "cli/key_load.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/private_key_load.h"
#include "cli/report.h"
#include "cli/sealed_commands.h"
#include "rsa/engine.h"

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
    "no FILE reads standard input. Outputs are written to a temporary file and\n"
    "moved into place; an output that is also an input is refused.\n"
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
    "does not match) is refused and nothing is written. A sealed file is checked\n"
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

// The key of decrypt -k for block files: a key file, or the private key of a
// PEM or OpenSSH file, prepared as a private key. Nothing after reporting why.
std::optional<LoadedKey> loadBlockDecryptionKey(const std::string& path) {
    const PrivateKeyLoad privateKey = loadPrivateKey(path);
    KeyLoad load;
    if (privateKey.keyFile) {
        load = loadKeyFile(path, KeyRole::Private);
    } else if (!privateKey.key) {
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
        return runSealedEncrypt(options->keyFile, options->sealed, planFileJobs(options->inputs, options->output));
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
        bool done;
        if (namedInputIsSealed(job.input)) {
            if (!identity) identity = loadIdentity(options->keyFile);
            done = identity && openSealedJob(*identity, job);
        } else {
            if (!blockKey) blockKey = loadBlockDecryptionKey(options->keyFile);
            done = blockKey && decryptOne(*blockKey, job, options->quiet);
        }
        if (!done) status = ExitFailed;
        if (!identity && !blockKey) break;  // the key itself failed: every job would
    }
    return status;
}
