// Sealed (age) files in the file handlers: encryption seals to the window's
// public key while the check box "age形式で暗号化" is on, and decryption
// opens any file that starts as a sealed one with the window's private key.
// The handlers keep their log lines: the length and the text of the plain
// file, the sealed file's bytes in the hexadecimal dump of the ciphertext.

#include <algorithm>
#include <memory>

#include "app/dialog/control_ids.h"
#include "app/dialog/dialog_host.h"
#include "app/dialog/file_direction.h"
#include "app/dialog/file_messages.h"
#include "app/dialog/round_trip_files.h"
#include "app/dialog/sealed_messages.h"
#include "app/dialog/tessarin_dlg.h"
#include "app/files/age/age_file.h"
#include "app/files/age/exponent_guess.h"
#include "app/files/file_record.h"
#include "app/files/record_size.h"
#include "app/files/size_limits.h"
#include "bignum/bignum.h"

namespace {

// Parses a key text from the window or a ParsedKey into a BigNum and keeps magnitudeOf it.
BigNum numberOfHex(const std::string& hex) { return magnitudeOf(BigNum(hex.c_str())); }

// Spans the whole file bytes. For a record read for encryption, that includes the leading size
// field, which callers skip with subspan(RecordSizeField).
std::span<const unsigned char> sealedBytesOf(const FileBytes& file) { return {file.bytes.get(), file.length}; }

age::FunctionSource::Read memoryReader(std::span<const unsigned char> bytes) {
    // The SpanSource sits behind a shared_ptr so that copies of the returned function share one
    // read position; the bytes must outlive every call.
    return [source = std::make_shared<age::SpanSource>(bytes)](unsigned char* into, std::size_t count) {
        return static_cast<std::int64_t>(source->read({into, count}));
    };
}

age::FunctionSource::Read fileReader(InputFile& input) {
    // The offset advances only by positive counts, so an end or failure result leaves it where the
    // next read would start; input must outlive the function.
    return [&input, at = std::int64_t{0}](unsigned char* into, std::size_t count) mutable {
        const std::int64_t got = input.readAt(at, into, count);
        if (got > 0) at += got;
        return got;
    };
}

age::FunctionSink::Write collector(std::vector<unsigned char>& bytes) {
    // Appends each chunk to bytes and never reports a failed write.
    return [&bytes](std::span<const unsigned char> more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return true;
    };
}

age::FunctionSink::Write outputWriter(OutputFile& output) {
    // Reports the output's failed state after each write.
    return [&output](std::span<const unsigned char> bytes) {
        output.write(bytes);
        return !output.failed();
    };
}

std::vector<age::SshRsaRecipient> recipientsOf(const ParsedKey& key) {
    // A single recipient made from the key's modulus and exponent.
    return {age::SshRsaRecipient({numberOfHex(key.modulus()), numberOfHex(key.exponent())})};
}

// Opens what `read` gives as a sealed file, binary or armored.
age::SealedOutcome openRead(const age::SshRsaIdentity& identity, const age::FunctionSource::Read& read,
                            const age::FunctionSink::Write& write) {
    // The sources are locals of this call, so read is used only while openStream runs.
    age::FunctionSource source(read);
    age::BufferedSource buffered(source);
    return age::openStream(identity, buffered, write);
}

}  // namespace

bool CTessarinDlg::RefusedForSealing(const ParsedKey& key) {
    // Keys whose modulus has fewer bits than age::MinimumRsaBits get the message and are refused.
    const bool tooSmall = numberOfHex(key.modulus()).bitLength() < age::MinimumRsaBits;
    if (tooSmall) m_host.messageBox(std::string(KeyTooSmallToSealMessage));
    return tooSmall;
}

bool CTessarinDlg::SealedJob(const FileDirection& direction, InputFile& input) const {
    // Encryption seals only while m_sealFiles is set; decryption looks at the file's first bytes
    // instead.
    if (!direction.decrypts) return m_sealFiles;
    std::vector<unsigned char> first(age::FormatProbeBytes);
    // A file shorter than FormatProbeBytes is judged on the bytes it has; an empty file or a
    // failed read (got <= 0) counts as not sealed.
    const std::int64_t got = input.readFromStart(first.data(), first.size());
    return got > 0 && age::startsLikeAgeFile(std::span(first).first(static_cast<std::size_t>(got)));
}

// The public exponent is the window's when its public key has the same
// modulus, else the one of 65537 to 65545 that undoes the private key.
std::optional<age::SshRsaIdentity> CTessarinDlg::SealedIdentity(const ParsedKey& key) {
    // The size check comes first, so a key that is too small gets only that message.
    if (RefusedForSealing(key)) return std::nullopt;
    const std::string publicExponent = publicExponentFor(m_host, key.modulus());
    const std::optional<BigNum> e =
        publicExponent.empty() ? age::guessedPublicExponent(key.prepared()) : numberOfHex(publicExponent);
    // Without an exponent no identity is made, and the job ends with a message.
    if (!e) {
        m_host.messageBox(std::string(SealedPublicKeyUnknownMessage));
        return std::nullopt;
    }
    // The identity lives within the handler, which holds the key: it shares
    // the key's prepared form without owning it.
    const std::shared_ptr<const PreparedKey> prepared(std::shared_ptr<const PreparedKey>(), &key.prepared());
    return age::SshRsaIdentity({numberOfHex(key.modulus()), *e}, prepared);
}

age::FunctionSource::Read CTessarinDlg::WatchedRead(age::FunctionSource::Read read, std::int64_t total,
                                                   bool& stopped) {
    // Wraps read with the host's stop question and progress. A stop sets stopped and returns -1
    // without reading, as a failed read would; SealedSucceeded checks stopped only for an
    // Input-side outcome, to log the stop instead of a read failure.
    return [this, read = std::move(read), total, &stopped, done = std::int64_t{0}](unsigned char* into,
                                                                                   std::size_t count) mutable {
        if (m_host.cancelRequested()) {
            stopped = true;
            return std::int64_t{-1};
        }
        const std::int64_t got = read(into, count);
        if (got > 0) done += got;
        // Progress is clamped to total: with total 100 and two reads of 60, done is 120 and the
        // host gets 100 of 100.
        m_host.progress(std::min(done, total), total, WorkUnit::Bytes);
        return got;
    };
}

bool CTessarinDlg::SealedSucceeded(const age::SealedOutcome& outcome, bool stopped, const std::string& inputName) {
    // Only Input and Format failures are logged here; an Output failure is reported by the caller,
    // through WriteFailed in the streamed path.
    switch (outcome.side) {
        case age::SealedOutcome::Done: return true;
        case age::SealedOutcome::Input:
            if (stopped) AppendLog(str::WorkCancelled);
            else LogFileLine(inputName, NotReadEnding);
            return false;
        case age::SealedOutcome::Output: return false;
        case age::SealedOutcome::Format:
            LogFileLine(inputName, sealedFailureEnding(outcome.formatReason, outcome.chunk));
            return false;
    }
    // Reached only for a side value outside the enumerators.
    return false;
}

std::optional<std::vector<unsigned char>> CTessarinDlg::SealShown(const ParsedKey& key,
                                                                  std::span<const unsigned char> plain,
                                                                  const std::string& inputName) {
    // The plain text is logged before sealing, as for the block format.
    AppendLog(plaintextReport(static_cast<int>(plain.size()), plain.data(), plain.size()));
    bool stopped = false;
    std::vector<unsigned char> sealed;
    const auto total = static_cast<std::int64_t>(plain.size());
    if (!SealedSucceeded(age::sealStream(recipientsOf(key), false, WatchedRead(memoryReader(plain), total, stopped),
                                         collector(sealed)),
                         stopped, inputName))
        return std::nullopt;
    // The sealed bytes take the place of the block ciphertext in the dump.
    AppendLog(ciphertextReport(sealed.data(), sealed.size(), m_keyBits));
    return sealed;
}

std::optional<std::vector<unsigned char>> CTessarinDlg::OpenShown(const age::SshRsaIdentity& identity,
                                                                  std::span<const unsigned char> sealed,
                                                                  const std::string& inputName) {
    bool stopped = false;
    std::vector<unsigned char> plain;
    const auto total = static_cast<std::int64_t>(sealed.size());
    if (!SealedSucceeded(openRead(identity, WatchedRead(memoryReader(sealed), total, stopped), collector(plain)),
                         stopped, inputName))
        return std::nullopt;
    // Only a file opened to its end is logged and returned.
    AppendLog(decryptedReport(plain.data(), plain.size()));
    return plain;
}

// Nothing reaches the output's place unless the whole file sealed or every
// chunk authenticated: a failure leaves the previous file of that name.
bool CTessarinDlg::SealedNamedFile(const FileDirection& direction, const ParsedKey& key, InputFile& input,
                                   OutputFile& output, bool display) {
    const std::string& inputName = this->*direction.inputName;
    const std::string& outputName = this->*direction.outputName;
    std::optional<age::SshRsaIdentity> identity;
    // The identity is made before any byte is read, so a key refused for sealing stops the job
    // with the input untouched.
    if (direction.decrypts && !(identity = SealedIdentity(key))) return false;
    if (display) {
        FileBytes in;
        // direction.read reads a record for encryption and the whole file for decryption.
        if (!ReadSucceeded(direction.read(input, in), inputName)) return false;
        std::optional<std::vector<unsigned char>> result;
        if (direction.decrypts) {
            AppendLog(ciphertextReport(in.bytes.get(), in.length, m_keyBits));
            result = OpenShown(*identity, sealedBytesOf(in), inputName);
        } else {
            // Sealing takes the file bytes without the record's size field.
            result = SealShown(key, sealedBytesOf(in).subspan(RecordSizeField), inputName);
        }
        if (!result) return false;
        // Nothing is written until the whole result is in memory.
        output.write(*result);
    } else {
        bool stopped = false;
        // Streamed work counts progress against the input's size when the job starts.
        const age::FunctionSource::Read read = WatchedRead(fileReader(input), input.size(), stopped);
        const age::SealedOutcome outcome = direction.decrypts
                                               ? openRead(*identity, read, outputWriter(output))
                                               : age::sealStream(recipientsOf(key), false, read, outputWriter(output));
        // A failed write is checked first, so its message box naming the output comes instead of
        // any outcome line.
        if (WriteFailed(!output.failed(), outputName) || !SealedSucceeded(outcome, stopped, inputName)) return false;
    }
    ShowUnless(input.close(), DataNotClosedMessage);
    return !WriteFailed(output.commit(), outputName);
}

// The plain file was read as a record for the block format; its bytes follow
// the record's size field.
bool CTessarinDlg::RoundTripSeal(RoundTripFiles& files, const ParsedKey& key) {
    FileBytes record;
    // This is the same reading as in RoundTripEncrypt, so the block and sealed tests see the same
    // plain bytes.
    if (!ReadSucceeded(readRecord(*files.plain, record), m_plainFile)) return false;
    ShowUnless(files.plain->close(), TestPlainNotClosedMessage);
    const std::optional<std::vector<unsigned char>> sealed =
        SealShown(key, sealedBytesOf(record).subspan(RecordSizeField), m_plainFile);
    if (!sealed) return false;
    files.cipher->write(*sealed);
    // Returning the commit result ends the test when the sealed file is not on disk as written.
    const bool committed = files.cipher->commit();
    ShowUnless(committed, TestCipherNotClosedMessage);
    return committed;
}

void CTessarinDlg::RoundTripOpenSealed(RoundTripFiles& files, const ParsedKey& key,
                                       std::span<const unsigned char> sealed) {
    // The identity comes from the private key alone; the caller supplies the sealed bytes.
    const std::optional<age::SshRsaIdentity> identity = SealedIdentity(key);
    if (!identity) return;
    const std::optional<std::vector<unsigned char>> plain = OpenShown(*identity, sealed, m_cipherFile);
    if (!plain) return;
    files.decrypted->write(*plain);
    // A commit failure only shows a message, as nothing is left to do.
    ShowUnless(files.decrypted->commit(), DecryptedNotClosedMessage);
}
