// One named file encrypted or decrypted, with or without the log display, and
// the round-trip test through three files. Every output is written beside its
// target and put in place only when all of it was written (app/files/output_file.h).

#include <limits>
#include <optional>

#include "app/dialog/control_ids.h"
#include "app/dialog/dialog_host.h"
#include "app/dialog/file_direction.h"
#include "app/dialog/file_messages.h"
#include "app/dialog/shortage_guard.h"
#include "app/dialog/strings.h"
#include "app/dialog/tessarin_dlg.h"
#include "app/dialog/work_span.h"
#include "app/files/block_stream.h"
#include "app/files/ciphertext_check.h"
#include "app/files/file_record.h"
#include "app/files/key_check.h"
#include "app/files/output_file.h"
#include "app/files/size_limits.h"
#include "rsa/block_layout.h"
#include "rsa/engine.h"

namespace {

ReadOutcome readWhole(InputFile& file, FileBytes& bytes) { return readIntoMemory(file, 0, bytes); }

}  // namespace

const FileDirection Encryption = {
    false, &CTessarinDlg::m_encKeyLoaded, IdPublicExp, IdEncModulus, PublicExpLabel,
    &CTessarinDlg::m_plainFile, IdPlainFile, &CTessarinDlg::m_cipherFile, IdCipherFile,
    largestPlainFile, readRecord, DataNotClosedMessage, EncryptionDoneText, "./Encrypted/",
};

// The decryption handlers open the last ciphertext name kept in m_cipherFile;
// the IdCipherFile box is read only by the encryption handlers.
const FileDirection Decryption = {
    true, &CTessarinDlg::m_decKeyLoaded, IdPrivateExp, IdDecModulus, PrivateExpLabel,
    &CTessarinDlg::m_cipherFile, 0, &CTessarinDlg::m_decryptedFile, IdDecryptedFile,
    largestCiphertext, readWhole, DecryptedNotClosedMessage, DecryptionDoneText, "./Decrypted/",
};

namespace {

std::span<const unsigned char> bytesOf(const FileBytes& file) { return {file.bytes.get(), file.length}; }
std::span<const unsigned char> bytesOf(const BlockOutput& output) {
    return {output.bytes.get(), static_cast<std::size_t>(output.length)};
}
int intLength(const FileBytes& bytes) { return static_cast<int>(bytes.length); }

// The file bytes of a record read for encryption.
std::span<const unsigned char> recordFileBytes(const FileBytes& record) {
    return bytesOf(record).subspan(RecordSizeField);
}

}  // namespace

void CTessarinDlg::LogFileLine(const std::string& name, std::string_view ending) {
    AppendLog(str::FilePrefix);
    AppendLog(name);
    AppendLog(std::string(ending));
}

void CTessarinDlg::ShowUnless(bool succeeded, std::string_view message) {
    if (!succeeded) m_host.messageBox(std::string(message));
}

bool CTessarinDlg::StartFileHandler(bool keyAvailable) {
    m_host.setLogLimit(std::numeric_limits<int>::max());
    SelectedKeySize();
    if (!keyAvailable) m_host.messageBox(std::string(NoKeyMessage));
    return keyAvailable;
}

// A key that cannot work at the selected size is refused before any file is
// touched: the engine would write ciphertext that nothing decrypts.
bool CTessarinDlg::RefusedKey(const KeyTexts& key) {
    const std::string_view message = keyFaultMessage(keyFault(m_keyBits, key.exponent, key.modulus));
    if (!message.empty()) m_host.messageBox(std::string(message));
    return !message.empty();
}

bool CTessarinDlg::StartKeyedHandler(const FileDirection& direction, KeyTexts& key) {
    if (!StartFileHandler(m_keysMade || this->*direction.keyLoaded)) return false;
    key = {m_host.text(direction.exponentBox), m_host.text(direction.modulusBox)};
    if (RefusedKey(key)) return false;
    AppendLog(keyLines(direction.exponentLabel, key.exponent, key.modulus));
    return true;
}

bool CTessarinDlg::ReadSucceeded(ReadOutcome outcome, const std::string& name) {
    if (outcome == ReadOutcome::NoMemory) AppendLog(blockResultLine(ResultNoMemory));
    if (outcome == ReadOutcome::ReadFailed) LogFileLine(name, NotOpenedEnding);
    return outcome == ReadOutcome::Read;
}

bool CTessarinDlg::RefusedAsTooLarge(const InputFile& file, std::int64_t largest, const std::string& name) {
    if (file.size() <= largest) return false;
    LogFileLine(name, TooLargeEnding);
    return true;
}

// Outputs are compared with the opened files, so that no name, link or mount
// leads an output onto a file the handler reads or writes in another role.
bool CTessarinDlg::RefusedAsSameFile(bool same, const std::string& outputName) {
    if (same) LogFileLine(outputName, SameAsInputEnding);
    return same;
}

bool CTessarinDlg::RefusedCiphertext(bool sound, const std::string& name) {
    if (!sound) LogFileLine(name, NotThisKeysCipherEnding);
    return !sound;
}

// A failed block operation ends the job with its message, a stop asked for
// by the user with its own line: what it delivered is no whole output, and
// the previous file of the output's name stays.
bool CTessarinDlg::EngineFailed(int result) {
    if (result == ResultOk) return false;
    AppendLog(result == ResultCancelled ? std::string(str::WorkCancelled) : blockResultLine(result));
    return true;
}

// The engine is told the public exponent when the boxes show the pair's:
// it then decrypts faster through the key's primes, with the same output.
BlockOutput CTessarinDlg::Decrypt(const KeyTexts& key, const FileBytes& ciphertext) {
    return decryptWithKey(m_keyBits, key, publicExponentFor(m_host, key.modulus), ciphertext.bytes.get(),
                          intLength(ciphertext),
                          hostHooks(m_host, 0, intLength(ciphertext), cipherBlockBytes(m_keyBits)));
}

BlockOutput CTessarinDlg::Encrypt(const KeyTexts& key, const FileBytes& record) {
    return encryptWithKey(m_keyBits, key, record.bytes.get(), intLength(record),
                          hostHooks(m_host, 0, intLength(record), plainBlockBytes(m_keyBits)));
}

// The quiet job: the input goes through the engine in chunks and the output
// is written as it comes, so memory stays bounded whatever the file's size.
bool CTessarinDlg::StreamedFile(const FileDirection& direction, const KeyTexts& key, InputFile& input,
                                OutputFile& output) {
    const std::string& inputName = this->*direction.inputName;
    StreamJob job;
    job.keyBits = m_keyBits;
    job.key = key;
    job.inputBytes = input.size();
    job.read = [&input, at = std::int64_t{0}](unsigned char* into, std::size_t count) mutable {
        const std::int64_t got = input.readAt(at, into, count);
        if (got > 0) at += got;
        return got;
    };
    // A failed write stops the job; the commit then reports it.
    job.write = [&output](std::span<const unsigned char> bytes) {
        output.write(bytes);
        return !output.failed();
    };
    job.options = hostByteHooks(m_host);
    std::optional<CiphertextCheck> check;
    if (direction.decrypts) {
        job.publicExponent = publicExponentFor(m_host, key.modulus);
        job.check = &check.emplace(m_keyBits, key.modulus);
    }
    const StreamOutcome outcome = direction.decrypts ? decryptStreamed(job) : encryptStreamed(job);
    if (!ReadSucceeded(outcome.read, inputName) || RefusedCiphertext(outcome.fault == CiphertextFault::None, inputName) ||
        EngineFailed(outcome.result))
        return false;
    ShowUnless(input.close(), DataNotClosedMessage);
    ShowUnless(output.commit(), direction.outputNotClosed);
    return true;
}

void CTessarinDlg::OnEncryptFile() { FileHandler(Encryption, true); }
void CTessarinDlg::OnEncryptFileQuiet() { FileHandler(Encryption, false); }
void CTessarinDlg::OnDecryptFile() { FileHandler(Decryption, true); }
void CTessarinDlg::OnDecryptFileQuiet() { FileHandler(Decryption, false); }

void CTessarinDlg::FileHandler(const FileDirection& direction, bool display) {
    endOnShortage(*this, [&] {
        KeyTexts key;
        if (!StartKeyedHandler(direction, key)) return;
        WorkSpan work(m_host, true);
        if (direction.inputBox != 0) this->*direction.inputName = m_host.text(direction.inputBox);
        if (!TransformNamedFile(direction, key, m_host.text(direction.outputBox), display)) return;
        AppendLog(std::string(direction.doneText));
    });
}

bool CTessarinDlg::TransformNamedFile(const FileDirection& direction, const KeyTexts& key,
                                      const std::string& outputName, bool display) {
    const std::string& inputName = this->*direction.inputName;
    std::optional<InputFile> input = InputFile::open(inputName);
    if (!input) {
        if (direction.decrypts) m_host.messageBox(std::string(CipherNotOpenedMessage));
        else LogFileLine(inputName, NotOpenedEnding);
        return false;
    }
    this->*direction.outputName = outputName;
    if (RefusedAsTooLarge(*input, direction.largestInput(m_keyBits), inputName)) return false;
    std::optional<OutputFile> output = OutputFile::create(outputName);
    if (!output) {
        LogFileLine(outputName, NotOpenedEnding);
        return false;
    }
    if (RefusedAsSameFile(output->landsOn(input->identity()), outputName)) return false;
    if (!display) return StreamedFile(direction, key, *input, *output);

    FileBytes in;
    if (!ReadSucceeded(direction.read(*input, in), inputName)) return false;
    if (direction.decrypts && RefusedCiphertext(CiphertextCheck(m_keyBits, key.modulus).fits(bytesOf(in)), inputName))
        return false;
    if (display)
        AppendLog(direction.decrypts ? ciphertextReport(in.bytes.get(), in.length, m_keyBits)
                                     : plaintextReport(intLength(in), recordFileBytes(in).data(), in.length - RecordSizeField));

    const BlockOutput result = direction.decrypts ? Decrypt(key, in) : Encrypt(key, in);
    if (EngineFailed(result.result)) return false;
    std::span<const unsigned char> written = bytesOf(result);
    if (direction.decrypts) {
        if (RefusedCiphertext(isSoundRecord(written, m_keyBits), inputName)) return false;
        written = recordPayload(result.bytes.get(), result.length);
    }
    if (display)
        AppendLog(direction.decrypts ? decryptedReport(written.data(), written.size())
                                     : ciphertextReport(written.data(), written.size(), m_keyBits));
    output->write(written);
    ShowUnless(input->close(), DataNotClosedMessage);
    ShowUnless(output->commit(), direction.outputNotClosed);
    return true;
}

// The round-trip test keeps its three files from one step to the next.
struct CTessarinDlg::RoundTripFiles {
    std::optional<InputFile> plain;
    std::optional<OutputFile> cipher;
    std::optional<OutputFile> decrypted;
};

void CTessarinDlg::OnRoundTripTest() {
    endOnShortage(*this, [&] {
        if (!StartFileHandler(m_keysMade)) return;
        const KeyTexts publicKey = {m_host.text(IdPublicExp), m_host.text(IdEncModulus)};
        const KeyTexts privateKey = {m_host.text(IdPrivateExp), publicKey.modulus};
        if (RefusedKey(publicKey) || RefusedKey(privateKey)) return;
        AppendLog(std::string(PublicExpLabel) + publicKey.exponent + "\r\n" +
                  keyLines(PrivateExpLabel, privateKey.exponent, privateKey.modulus));
        RoundTripFiles files;
        if (!RoundTripOpen(files)) return;
        WorkSpan work(m_host, true);
        if (!RoundTripEncrypt(files, publicKey)) return;
        RoundTripDecrypt(files, privateKey);
    });
}

// Opens the plain file and prepares the other two, logging each attempt. The
// outputs are compared with the plain file and with each other, and the plain
// file's size checked, before any "opened" line.
bool CTessarinDlg::RoundTripOpen(RoundTripFiles& files) {
    m_plainFile = m_host.text(IdPlainFile);
    files.plain = InputFile::open(m_plainFile);
    LogFileLine(m_plainFile, files.plain ? OpenedEnding : NotOpenedEnding);
    if (!files.plain) return false;
    m_cipherFile = m_host.text(IdCipherFile);
    const std::string decryptedName = m_host.text(IdDecryptedFile);
    if (RefusedAsTooLarge(*files.plain, largestPlainFile(m_keyBits), m_plainFile)) return false;
    files.cipher = OutputFile::create(m_cipherFile);
    if (!files.cipher) {
        LogFileLine(m_cipherFile, NotOpenedEnding);
        return false;
    }
    files.decrypted = OutputFile::create(decryptedName);
    if (RefusedAsSameFile(files.cipher->landsOn(files.plain->identity()), m_cipherFile)) return false;
    if (files.decrypted &&
        RefusedAsSameFile(files.decrypted->landsOn(files.plain->identity()) ||
                              files.decrypted->sharesTargetWith(*files.cipher),
                          decryptedName))
        return false;
    LogFileLine(m_cipherFile, OpenedEnding);
    m_decryptedFile = decryptedName;
    LogFileLine(m_decryptedFile, files.decrypted ? OpenedEnding : NotOpenedEnding);
    return files.decrypted.has_value();
}

// A ciphertext that is not on the disk as written ends the test: reading the
// file back would decrypt the previous one.
bool CTessarinDlg::RoundTripEncrypt(RoundTripFiles& files, const KeyTexts& key) {
    FileBytes record;
    if (!ReadSucceeded(readRecord(*files.plain, record), m_plainFile)) return false;
    ShowUnless(files.plain->close(), TestPlainNotClosedMessage);
    AppendLog(plaintextReport(intLength(record), recordFileBytes(record).data(), record.length - RecordSizeField));
    const BlockOutput output = Encrypt(key, record);
    if (EngineFailed(output.result)) return false;
    AppendLog(ciphertextReport(output.bytes.get(), bytesOf(output).size(), m_keyBits));
    files.cipher->write(bytesOf(output));
    const bool committed = files.cipher->commit();
    ShowUnless(committed, TestCipherNotClosedMessage);
    return committed;
}

// Reads the ciphertext back from its file and decrypts it into the decrypted
// file, which gets the bytes the record's size field announces.
void CTessarinDlg::RoundTripDecrypt(RoundTripFiles& files, const KeyTexts& key) {
    std::optional<InputFile> cipher = InputFile::open(m_cipherFile);
    if (!cipher) {
        m_host.messageBox(std::string(TestCipherNotReopenedMessage));
        return;  // the decrypted file is never put in place
    }
    if (RefusedAsTooLarge(*cipher, largestCiphertext(m_keyBits), m_cipherFile)) return;
    FileBytes ciphertext;
    if (!ReadSucceeded(readWhole(*cipher, ciphertext), m_cipherFile)) return;
    ShowUnless(cipher->close(), TestCipherNotClosedMessage);
    if (RefusedCiphertext(CiphertextCheck(m_keyBits, key.modulus).fits(bytesOf(ciphertext)), m_cipherFile)) return;

    const BlockOutput output = Decrypt(key, ciphertext);
    if (EngineFailed(output.result)) return;
    if (RefusedCiphertext(isSoundRecord(bytesOf(output), m_keyBits), m_cipherFile)) return;
    const std::span<const unsigned char> payload = recordPayload(output.bytes.get(), output.length);
    AppendLog(decryptedReport(payload.data(), payload.size()));
    files.decrypted->write(payload);
    ShowUnless(files.decrypted->commit(), DecryptedNotClosedMessage);
}
