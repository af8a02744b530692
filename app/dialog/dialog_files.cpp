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
#include "app/dialog/streamed_blocks.h"
#include "app/dialog/tessarin_dlg.h"
#include "app/dialog/work_span.h"
#include "app/files/ciphertext_check.h"
#include "app/files/file_record.h"
#include "app/files/parsed_key.h"
#include "app/files/output_file.h"
#include "app/files/size_limits.h"
#include "app/files/record_size.h"
#include "rsa/block_layout.h"
#include "rsa/engine.h"

namespace {

ReadOutcome readWhole(InputFile& file, FileBytes& bytes) { return readIntoMemory(file, 0, bytes); }

}  // namespace

const FileDirection Encryption = {
    false, &CTessarinDlg::m_encKeyLoaded, IdPublicExp, IdEncModulus, PublicExpLabel,
    &CTessarinDlg::m_plainFile, IdPlainFile, &CTessarinDlg::m_cipherFile, IdCipherFile,
    largestPlainFile, readRecord, EncryptionDoneText, "./Encrypted/",
};

// The decryption handlers open the last ciphertext name kept in m_cipherFile;
// the IdCipherFile box is read only by the encryption handlers.
const FileDirection Decryption = {
    true, &CTessarinDlg::m_decKeyLoaded, IdPrivateExp, IdDecModulus, PrivateExpLabel,
    &CTessarinDlg::m_cipherFile, 0, &CTessarinDlg::m_decryptedFile, IdDecryptedFile,
    largestCiphertext, readWhole, DecryptionDoneText, "./Decrypted/",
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
// touched: the engine would write ciphertext that nothing decrypts. A key
// that can is parsed and prepared once for the whole job.
KeyHandle CTessarinDlg::CheckedKey(KeyRole role, const std::string& exponent, const std::string& modulus) {
    const std::string hint = role == KeyRole::Private ? publicExponentFor(m_host, modulus) : std::string();
    ParsedKey::Parse parse = ParsedKey::parse(m_keyBits, role, exponent, modulus, hint);
    if (!parse.key) m_host.messageBox(std::string(keyFaultMessage(parse.fault)));
    return parse.key;
}

KeyHandle CTessarinDlg::StartKeyedHandler(const FileDirection& direction) {
    if (!StartFileHandler(m_keysMade || this->*direction.keyLoaded)) return nullptr;
    KeyHandle key = CheckedKey(direction.decrypts ? KeyRole::Private : KeyRole::Public,
                               m_host.text(direction.exponentBox), m_host.text(direction.modulusBox));
    if (key) AppendLog(keyLines(direction.exponentLabel, key->exponent(), key->modulus()));
    return key;
}

bool CTessarinDlg::ReadSucceeded(ReadOutcome outcome, const std::string& name) {
    if (outcome == ReadOutcome::NoMemory) AppendLog(blockResultLine(ResultNoMemory));
    if (outcome == ReadOutcome::ReadFailed) LogFileLine(name, NotReadEnding);
    return outcome == ReadOutcome::Read;
}

// A write, flush or rename that failed ends the job, and the message box names
// the output; the previous file of that name stays.
bool CTessarinDlg::WriteFailed(bool written, const std::string& outputName) {
    if (!written) m_host.messageBox(str::FilePrefix + outputName + str::NotWritten);
    return !written;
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

BlockOutput CTessarinDlg::Decrypt(const ParsedKey& key, const FileBytes& ciphertext) {
    return decryptWithKey(key.prepared(), ciphertext.bytes.get(), intLength(ciphertext),
                          hostHooks(m_host, 0, intLength(ciphertext), cipherBlockBytes(m_keyBits)));
}

BlockOutput CTessarinDlg::Encrypt(const ParsedKey& key, const FileBytes& record) {
    return encryptWithKey(key.prepared(), record.bytes.get(), intLength(record),
                          hostHooks(m_host, 0, intLength(record), plainBlockBytes(m_keyBits)));
}

// The quiet job: the input goes through the engine in chunks and the output
// is written as it comes, so memory stays bounded whatever the file's size.
// The first failed write ends it: the next chunk is not read.
bool CTessarinDlg::StreamedFile(const FileDirection& direction, const ParsedKey& key, InputFile& input,
                                OutputFile& output) {
    const std::string& inputName = this->*direction.inputName;
    StreamJob job;
    job.key = &key.prepared();
    job.inputBytes = input.size();
    job.read = [&input, &output, at = std::int64_t{0}](unsigned char* into, std::size_t count) mutable {
        if (output.failed()) return std::int64_t{-1};
        const std::int64_t got = input.readAt(at, into, count);
        if (got > 0) at += got;
        return got;
    };
    job.write = [&output](std::span<const unsigned char> bytes) { output.write(bytes); };
    job.host = &m_host;
    std::optional<CiphertextCheck> check;
    if (direction.decrypts) job.check = &check.emplace(m_keyBits, key.modulus());
    const StreamOutcome outcome = direction.decrypts ? decryptStreamed(job) : encryptStreamed(job);
    if (WriteFailed(!output.failed(), this->*direction.outputName) || !ReadSucceeded(outcome.read, inputName) ||
        RefusedCiphertext(!outcome.refused, inputName) || EngineFailed(outcome.result))
        return false;
    ShowUnless(input.close(), DataNotClosedMessage);
    return !WriteFailed(output.commit(), this->*direction.outputName);
}

void CTessarinDlg::OnEncryptFile() { FileHandler(Encryption, true); }
void CTessarinDlg::OnEncryptFileQuiet() { FileHandler(Encryption, false); }
void CTessarinDlg::OnDecryptFile() { FileHandler(Decryption, true); }
void CTessarinDlg::OnDecryptFileQuiet() { FileHandler(Decryption, false); }

void CTessarinDlg::FileHandler(const FileDirection& direction, bool display) {
    endOnShortage(*this, [&] {
        const KeyHandle key = StartKeyedHandler(direction);
        if (!key) return;
        WorkSpan work(m_host, true);
        if (direction.inputBox != 0) this->*direction.inputName = m_host.text(direction.inputBox);
        if (!TransformNamedFile(direction, *key, m_host.text(direction.outputBox), display)) return;
        AppendLog(std::string(direction.doneText));
    });
}

bool CTessarinDlg::TransformNamedFile(const FileDirection& direction, const ParsedKey& key,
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
    if (direction.decrypts && RefusedCiphertext(CiphertextCheck(m_keyBits, key.modulus()).fits(bytesOf(in)), inputName))
        return false;
    AppendLog(direction.decrypts ? ciphertextReport(in.bytes.get(), in.length, m_keyBits)
                                 : plaintextReport(intLength(in), recordFileBytes(in).data(), in.length - RecordSizeField));

    const BlockOutput result = direction.decrypts ? Decrypt(key, in) : Encrypt(key, in);
    if (EngineFailed(result.result)) return false;
    std::span<const unsigned char> written = bytesOf(result);
    if (direction.decrypts) {
        if (RefusedCiphertext(isSoundRecord(written, m_keyBits), inputName)) return false;
        written = recordPayload(result.bytes.get(), result.length);
    }
    AppendLog(direction.decrypts ? decryptedReport(written.data(), written.size())
                                 : ciphertextReport(written.data(), written.size(), m_keyBits));
    output->write(written);
    ShowUnless(input->close(), DataNotClosedMessage);
    return !WriteFailed(output->commit(), outputName);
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
        const std::string modulus = m_host.text(IdEncModulus);
        const KeyHandle publicKey = CheckedKey(KeyRole::Public, m_host.text(IdPublicExp), modulus);
        if (!publicKey) return;
        const KeyHandle privateKey = CheckedKey(KeyRole::Private, m_host.text(IdPrivateExp), modulus);
        if (!privateKey) return;
        AppendLog(std::string(PublicExpLabel) + publicKey->exponent() + "\r\n" +
                  keyLines(PrivateExpLabel, privateKey->exponent(), privateKey->modulus()));
        RoundTripFiles files;
        if (!RoundTripOpen(files)) return;
        WorkSpan work(m_host, true);
        if (!RoundTripEncrypt(files, *publicKey)) return;
        RoundTripDecrypt(files, *privateKey);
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
bool CTessarinDlg::RoundTripEncrypt(RoundTripFiles& files, const ParsedKey& key) {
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
void CTessarinDlg::RoundTripDecrypt(RoundTripFiles& files, const ParsedKey& key) {
    std::optional<InputFile> cipher = InputFile::open(m_cipherFile);
    if (!cipher) {
        m_host.messageBox(std::string(TestCipherNotReopenedMessage));
        return;  // the decrypted file is never put in place
    }
    if (RefusedAsTooLarge(*cipher, largestCiphertext(m_keyBits), m_cipherFile)) return;
    FileBytes ciphertext;
    if (!ReadSucceeded(readWhole(*cipher, ciphertext), m_cipherFile)) return;
    ShowUnless(cipher->close(), TestCipherNotClosedMessage);
    if (RefusedCiphertext(CiphertextCheck(m_keyBits, key.modulus()).fits(bytesOf(ciphertext)), m_cipherFile)) return;

    const BlockOutput output = Decrypt(key, ciphertext);
    if (EngineFailed(output.result)) return;
    if (RefusedCiphertext(isSoundRecord(bytesOf(output), m_keyBits), m_cipherFile)) return;
    const std::span<const unsigned char> payload = recordPayload(output.bytes.get(), output.length);
    AppendLog(decryptedReport(payload.data(), payload.size()));
    files.decrypted->write(payload);
    ShowUnless(files.decrypted->commit(), DecryptedNotClosedMessage);
}
