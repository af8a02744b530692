#include "cli/sealed_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/files/age/age_file.h"
#include "app/files/input_file.h"
#include "app/files/output_file.h"
#include "cli/file_io.h"
#include "cli/key_load.h"
#include "cli/private_key_load.h"
#include "cli/report.h"
#include "cli/sealed_files.h"

namespace {

// A recipients file holds a line per key: a few kilobytes each.
constexpr std::int64_t LargestRecipientsFile = 16 << 20;

// An input read front to back: a named file or standard input.
class SealedInput {
public:
    // Nothing after setting reason.
    static std::optional<SealedInput> open(const std::string& operand, std::string& reason) {
        if (operand == "-") return SealedInput(STDIN_FILENO, false);
        const int fd = ::open(operand.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            reason = systemReason(errno);
            return std::nullopt;
        }
        return SealedInput(fd, true);
    }
    SealedInput(SealedInput&& other) noexcept : fd_(other.fd_), owned_(other.owned_) { other.owned_ = false; }
    SealedInput& operator=(SealedInput&&) = delete;
    ~SealedInput() {
        if (owned_) ::close(fd_);
    }

    // What ReadNext reads; a failure keeps its errno for the message.
    age::FunctionSource::Read reader() {
        return [this](unsigned char* into, std::size_t count) -> std::int64_t {
            ssize_t got;
            do got = ::read(fd_, into, count);
            while (got < 0 && errno == EINTR);
            if (got < 0) error_ = errno;
            return got;
        };
    }
    std::string failure() const { return error_ == EISDIR ? "is a folder" : systemReason(error_); }

private:
    SealedInput(int fd, bool owned) : fd_(fd), owned_(owned) {}
    int fd_;
    bool owned_;
    int error_ = 0;
};

// An output written piece by piece: standard output ("-"), or a temporary
// file beside the named one that finish() puts in place.
class SealedOutput {
public:
    static std::optional<SealedOutput> open(const std::string& operand, std::string& reason) {
        if (operand == "-") return SealedOutput(std::nullopt);
        errno = 0;
        std::optional<OutputFile> file = OutputFile::create(operand, FileAccess::Shared);
        if (!file) {
            reason = failureReason("cannot be written");
            return std::nullopt;
        }
        return SealedOutput(std::move(file));
    }

    age::FunctionSink::Write writer() {
        return [this](std::span<const unsigned char> bytes) { return write(bytes); };
    }
    // Why it failed, or nothing when every byte is in place.
    std::optional<std::string> finish() {
        errno = 0;
        if (file_ && file_->commit()) return std::nullopt;
        if (!file_ && error_ == 0) return std::nullopt;
        return file_ ? failureReason("cannot be written") : systemReason(error_);
    }

private:
    explicit SealedOutput(std::optional<OutputFile> file) : file_(std::move(file)) {}

    bool write(std::span<const unsigned char> bytes) {
        if (file_) {
            file_->write(bytes);
            return !file_->failed();
        }
        while (!bytes.empty()) {
            const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) {
                error_ = errno;
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(put));
        }
        return true;
    }

    std::optional<OutputFile> file_;  // none: standard output
    int error_ = 0;
};

// Reports how a job ended; true when it succeeded and its output is in place.
bool finishSealed(const age::SealedOutcome& outcome, SealedInput& input, SealedOutput& output, const FileJob& job) {
    switch (outcome.side) {
        case age::SealedOutcome::Done: break;
        case age::SealedOutcome::Input: reportFailure(inputName(job.input), input.failure()); return false;
        case age::SealedOutcome::Output: break;  // finish() says why
        case age::SealedOutcome::Format: reportFailure(inputName(job.input), outcome.reason); return false;
    }
    if (auto failure = output.finish()) {
        reportFailure(outputName(job.output), *failure);
        return false;
    }
    return outcome.side == age::SealedOutcome::Done;
}

// Opens the job's input and then its output, reporting the one that fails,
// and runs `work` on them; false when either does not open.
template <typename Work>
bool withSealedFiles(const FileJob& job, Work work) {
    std::string reason;
    std::optional<SealedInput> input = SealedInput::open(job.input, reason);
    if (!input) {
        reportFailure(inputName(job.input), reason);
        return false;
    }
    std::optional<SealedOutput> output = SealedOutput::open(job.output, reason);
    if (!output) {
        reportFailure(outputName(job.output), reason);
        return false;
    }
    return work(*input, *output);
}

bool sealJob(const std::vector<age::SshRsaRecipient>& recipients, bool armor, const FileJob& job) {
    return withSealedFiles(job, [&](SealedInput& input, SealedOutput& output) {
        return finishSealed(age::sealStream(recipients, armor, input.reader(), output.writer()), input, output, job);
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

int runSealedEncrypt(const std::string& keyFile, const SealedOptions& options, const FilePlan& plan) {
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
        } else if (!sealJob(*recipients, options.armor, job)) {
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

bool namedInputIsSealed(const std::string& operand) {
    // Only a regular file is looked into: opening a FIFO to look, even for a
    // moment, would let its writer finish into a pipe that then goes away.
    struct stat info {};
    if (operand == "-" || ::stat(operand.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::optional<InputFile> file = InputFile::open(operand);
    if (!file) return false;
    unsigned char first[age::FormatProbeBytes];
    const std::int64_t got = file->readFromStart(first, sizeof first);
    return got > 0 && age::startsLikeAgeFile(std::span(first, static_cast<std::size_t>(got)));
}

bool openSealedJob(const age::SshRsaIdentity& identity, const FileJob& job) {
    return withSealedFiles(job, [&](SealedInput& input, SealedOutput& output) {
        age::FunctionSource source(input.reader());
        age::BufferedSource in(source);
        return finishSealed(age::openStream(identity, in, output.writer()), input, output, job);
    });
}
