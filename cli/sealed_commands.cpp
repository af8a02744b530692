#include "cli/sealed_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/files/age/age_file.h"
#include "cli/file_io.h"
#include "cli/key_load.h"
#include "cli/private_key_load.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/sealed_files.h"

namespace {

// A recipients file holds a line per key: a few kilobytes each.
constexpr std::int64_t LargestRecipientsFile = 16 << 20;

// What the format reads: the input through `read`, keeping the errno of a
// failure for its message and showing the bytes read on the progress line.
age::FunctionSource::Read watchedRead(ReadNext read, ProgressLine& progress, std::int64_t total, int& error) {
    return [read = std::move(read), &progress, total, &error, done = std::int64_t{0}](unsigned char* into,
                                                                                      std::size_t count) mutable {
        errno = 0;
        const std::int64_t got = read(into, count);
        if (got < 0) error = errno;
        if (got > 0) progress.update(done += got, total);
        return got;
    };
}

age::FunctionSink::Write writerOf(OutputStream& output) {
    return [&output](std::span<const unsigned char> bytes) { return output.write(bytes); };
}

// Reports how a job ended; true when it succeeded and its output is in place.
bool finishSealed(const age::SealedOutcome& outcome, int readError, OutputStream& output, const FileJob& job) {
    switch (outcome.side) {
        case age::SealedOutcome::Done: break;
        case age::SealedOutcome::Input:
            reportFailure(inputName(job.input), readError != 0 ? systemReason(readError) : "cannot be read");
            return false;
        case age::SealedOutcome::Output: break;  // finish() says why
        case age::SealedOutcome::Format: reportFailure(inputName(job.input), outcome.reason); return false;
    }
    if (auto failure = output.finish()) {
        reportFailure(outputName(job.output), *failure);
        return false;
    }
    return outcome.side == age::SealedOutcome::Done;
}

// Opens the job's output and runs `work` on the input (its size, -1 when
// unknown) with a progress line, which is wiped before anything is reported;
// false after reporting a failure.
template <typename Work>
bool runSealedJob(const FileJob& job, std::int64_t inputBytes, const ReadNext& read, bool quiet, const char* verb,
                  Work work) {
    std::string reason;
    std::optional<OutputStream> output = OutputStream::open(job.output, FileAccess::Shared, reason);
    if (!output) {
        reportFailure(outputName(job.output), reason);
        return false;
    }
    int readError = 0;
    age::SealedOutcome outcome;
    {
        ProgressLine progress(ProgressLine::wanted(quiet, output->toStandardOutput()),
                              std::string(verb) + " " + inputName(job.input));
        outcome = work(watchedRead(read, progress, std::max<std::int64_t>(inputBytes, 0), readError), writerOf(*output));
    }
    return finishSealed(outcome, readError, *output, job);
}

bool sealJob(const std::vector<age::SshRsaRecipient>& recipients, bool armor, const FileJob& job, bool quiet) {
    OpenedInput opened = openInput(job.input);
    if (!opened.input) {
        reportFailure(inputName(job.input), opened.reason);
        return false;
    }
    return runSealedJob(job, opened.input->size(), readerOf(*opened.input), quiet, "encrypting",
                        [&](const age::FunctionSource::Read& read, const age::FunctionSink::Write& write) {
                            return age::sealStream(recipients, armor, read, write);
                        });
}

std::string textOf(const FileBytes& bytes) { return {reinterpret_cast<const char*>(bytes.bytes.get()), bytes.length}; }

// The recipients of every -k, -r and -R; nothing after reporting why one fails.
std::optional<std::vector<age::SshRsaRecipient>> loadRecipients(const std::string& keyFile,
                                                                  const SealedOptions& options) {
    std::vector<age::SshRsaRecipient> recipients;
    if (!keyFile.empty()) {
        const KeyLoad load = loadKeyFile(keyFile, KeyRole::Public);
        RecipientLoad recipient = load.key ? recipientOfKeyTexts(load.key->modulus(), load.key->exponent())
                                           : RecipientLoad{std::nullopt, load.reason};
        if (!recipient.recipient) {
            reportFailure(keyFile, recipient.reason);
            return std::nullopt;
        }
        recipients.push_back(std::move(*recipient.recipient));
    }
    for (const std::string& line : options.recipientLines) {
        RecipientLoad recipient = recipientOfSshLine(line);
        if (!recipient.recipient) {
            reportFailure("-r " + line.substr(0, 40), recipient.reason);
            return std::nullopt;
        }
        recipients.push_back(std::move(*recipient.recipient));
    }
    for (const std::string& file : options.recipientFiles) {
        FileBytes bytes;
        std::optional<std::string> failure = readInput(file, 0, LargestRecipientsFile, bytes);
        if (!failure) failure = readRecipientLines(textOf(bytes), recipients);
        if (failure) {
            reportFailure(file, *failure);
            return std::nullopt;
        }
    }
    return recipients;
}

}  // namespace

int runSealedEncrypt(const std::string& keyFile, const SealedOptions& options, const FilePlan& plan, bool quiet) {
    if (keyFile.empty() && options.recipientLines.empty() && options.recipientFiles.empty())
        throw UsageError("a recipient is required: -k KEYFILE, -r \"ssh-rsa ...\" or -R FILE");
    if (!options.armor && plan.jobs.size() == 1 && plan.jobs.front().output == "-" && ::isatty(STDOUT_FILENO) == 1)
        throw UsageError("ciphertext is not written to a terminal; use -o FILE, a pipe or --armor");
    const std::optional<std::vector<age::SshRsaRecipient>> recipients = loadRecipients(keyFile, options);
    if (!recipients) return ExitFailed;
    if (!makeOutputFolder(plan)) return ExitFailed;
    std::vector<std::string> readFiles = options.recipientFiles;
    readFiles.push_back(keyFile);
    int status = ExitOk;
    for (const FileJob& job : plan.jobs) {
        readFiles.push_back(job.input);
        if (auto problem = outputOverInput(job.output, readFiles)) {
            reportFailure(job.output, *problem);
            status = ExitFailed;
        } else if (!sealJob(*recipients, options.armor, job, quiet)) {
            status = ExitFailed;
        }
        readFiles.pop_back();
    }
    return status;
}

std::optional<age::SshRsaIdentity> loadIdentity(const std::string& keyFile) {
    const PrivateKeyLoad load = loadPrivateKey(keyFile);
    IdentityLoad identity = load.key ? identityOfKeyTexts(load.key->modulus, load.key->privateExp, load.key->publicExp)
                                     : IdentityLoad{std::nullopt, load.reason};
    if (!identity.identity) reportFailure(keyFile, identity.reason);
    return std::move(identity.identity);
}

bool openSealedJob(const age::SshRsaIdentity& identity, const FileJob& job, std::int64_t inputBytes,
                   const ReadNext& read, bool quiet) {
    return runSealedJob(job, inputBytes, read, quiet, "decrypting",
                        [&](const age::FunctionSource::Read& watched, const age::FunctionSink::Write& write) {
                            age::FunctionSource source(watched);
                            age::BufferedSource in(source);
                            return age::openStream(identity, in, write);
                        });
}
